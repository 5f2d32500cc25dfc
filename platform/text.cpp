/*
 * Fills lines greedily: a word joins the current line while it and its space fit, and an empty
 * list still yields one '\n'.
 */
#include "platform/text.h"

namespace kivo {

std::string wrapWords(const std::vector<std::string>& words, size_t width) {
    std::string out, line;
    for (const std::string& w : words) {
        if (!line.empty() && line.size() + 1 + w.size() > width) {
            out += line + '\n';
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += w;
    }
    return out + line + '\n';
}

}  // namespace kivo
