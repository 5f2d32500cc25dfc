// The engine's input: lines of commands, split into words. Nothing a GUI or
// a user sends can make it keep more than a bounded amount of text.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::protocol {

// The longest line kept; a longer one is read to its end and reported.
constexpr size_t MaxLineBytes = 1 << 16;

// Cuts a stream of bytes into lines: a line ends at \n, \r\n or \r; a NUL
// byte is a byte like any other.
class LineSplitter {
public:
    // Feeds bytes; each complete line goes to the callback with a flag that
    // says it was longer than MaxLineBytes (then only its start is kept).
    template <class F>
    void feed(std::string_view bytes, F&& onLine) {
        for (char c : bytes) {
            if (c == '\n' && lastWasCr_) {  // the \n of a \r\n
                lastWasCr_ = false;
                continue;
            }
            lastWasCr_ = c == '\r';
            if (c == '\n' || c == '\r') {
                onLine(std::string_view(line_), tooLong_);
                line_.clear();
                tooLong_ = false;
            } else if (line_.size() < MaxLineBytes) {
                line_.push_back(c);
            } else {
                tooLong_ = true;
            }
        }
    }
    // The last line when the input ends without a line end.
    template <class F>
    void finish(F&& onLine) {
        if (!line_.empty() || tooLong_) onLine(std::string_view(line_), tooLong_);
        line_.clear();
        tooLong_ = false;
    }

private:
    std::string line_;
    bool tooLong_ = false;
    bool lastWasCr_ = false;
};

// The words of a line: runs of bytes other than spaces and tabs.
std::vector<std::string_view> splitWords(std::string_view line);

// A whole number in decimal, all of text (a sign allowed).
bool wholeNumber(std::string_view text, long long& value);

// A piece of the input fit to be written back in a message: at most 60
// bytes, anything outside printable ASCII as '?'.
std::string printable(std::string_view text);

}  // namespace kivo::protocol
