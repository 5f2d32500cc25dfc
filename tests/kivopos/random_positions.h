// Random KIVOPOS positions for comparing the literal search with the mended
// one: the lone king of the side not to move near an edge, where mates and
// stalemates are common, the other king near it, one or two pieces beside it
// and sometimes one for the lone king's side.
#pragma once
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>

namespace kivo::testing {

inline std::string randomFen(std::mt19937& rng, bool white) {
    char board[8][8];  // [rank 8..1][file a..h]
    for (auto& row : board) std::fill(std::begin(row), std::end(row), '.');
    auto put = [&](char piece, int file, int rank) {
        if (board[8 - rank][file - 1] != '.') return false;
        board[8 - rank][file - 1] = piece;
        return true;
    };
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
    const auto side = [&](char c) { return white ? c : static_cast<char>(c - 'A' + 'a'); };
    const auto other = [&](char c) { return white ? static_cast<char>(c - 'A' + 'a') : c; };
    // The defender's king on the edge, the attacker's king near it.
    int df = pick(1, 8), dr = rng() % 2 ? 1 : 8;
    if (rng() % 2) std::swap(df, dr);
    put(other('K'), df, dr);
    while (!put(side('K'), std::clamp(df + pick(-2, 2), 1, 8), std::clamp(dr + pick(-3, 3), 1, 8))) {
    }
    const char kinds[] = "QQRRBNP";
    for (int i = pick(1, 2); i > 0; --i) {
        const char k = kinds[rng() % 7];
        while (!put(side(k), pick(1, 8), k == 'P' ? pick(2, 7) : pick(1, 8))) {
        }
    }
    if (rng() % 3 == 0) {
        const char k = kinds[rng() % 7];
        while (!put(other(k), pick(1, 8), k == 'P' ? pick(2, 7) : pick(1, 8))) {
        }
    }
    std::string fen;
    for (int r = 0; r < 8; ++r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            if (board[r][f] == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += std::to_string(empty);
            empty = 0;
            fen += board[r][f];
        }
        if (empty) fen += std::to_string(empty);
        if (r < 7) fen += '/';
    }
    return fen + (white ? " w" : " b");
}

}  // namespace kivo::testing
