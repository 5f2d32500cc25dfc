// Plain text shared by the layers above: words filled into lines.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kivo {

// The words joined by spaces in lines of at most `width` characters (a
// longer word stands alone), each line ended by '\n'.
std::string wrapWords(const std::vector<std::string>& words, size_t width);

}  // namespace kivo
