// The tests' one notation for squares and moves: "e2" is file 5, rank 2;
// "e2e4" is the move from e2 to e4.
#pragma once
#include <string_view>

#include "core/engine/types.h"

namespace kivo::testing {

inline Square sq(std::string_view name) {
    return Square{static_cast<i16>(name[0] - 'a' + 1), static_cast<i16>(name[1] - '0')};
}
inline Move mv(std::string_view fromTo) {
    const Square f = sq(fromTo.substr(0, 2)), t = sq(fromTo.substr(2, 2));
    return Move{f.rank, f.file, t.rank, t.file};
}
inline Move mv(std::string_view from, std::string_view to) {
    const Square f = sq(from), t = sq(to);
    return Move{f.rank, f.file, t.rank, t.file};
}

}  // namespace kivo::testing
