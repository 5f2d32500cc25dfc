/*
 * Helpers that split command text into words, read numbers strictly and make input fit for
 * messages.
 */
#include "core/protocol/line_reader.h"

#include <charconv>

#include "core/record/standard_chess.h"

namespace kivo::protocol {

std::vector<std::string_view> splitWords(std::string_view line) { return chess::splitFields(line); }

bool wholeNumber(std::string_view text, long long& value) {
    // from_chars takes a minus but no plus.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Fails on "12x" and on overflow; "12x" has by then set value to 12, so value counts only on
    // true.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string printable(std::string_view text) {
    constexpr size_t Most = 60;
    std::string out;
    for (size_t i = 0; i < text.size() && i < Most; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    // 61 bytes give 60 and the dots.
    if (text.size() > Most) out += "...";
    return out;
}

}  // namespace kivo::protocol
