// The fast search's view of the board beside the squares: which squares
// each side occupies, as bits (36 on the 6x6 board, 64 on the 8x8), and the
// squares each piece reaches from each square, in the generators' order:
// the knight's and the king's targets, the eight rays of the sliders.
// Included by the fast search only.
#pragma once
#include <cstdint>

#include "core/engine/generators.h"
#include "core/engine/types.h"

namespace kivo::fast {

// A square's bit: rank by rank from rank 1, in each rank file 1 first (so
// Black's scan order, ranks 1 to N, is the order of the bits).
template <int N>
constexpr int bitOf(int file, int rank) {
    return (rank - 1) * N + (file - 1);
}

// The directions of the rays: the rook's four, then the bishop's.
enum Ray : uint8_t { Down, Up, Left, Right, DownLeft, DownRight, UpLeft, UpRight };
inline constexpr Ray RookRays[4] = {Down, Up, Left, Right};
inline constexpr Ray WhiteBishopRays[4] = {DownLeft, DownRight, UpLeft, UpRight};
inline constexpr Ray BlackBishopRays[4] = {DownLeft, DownRight, UpRight, UpLeft};
// (rank, file) steps, in the order of Ray
inline constexpr int RaySteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

template <int N>
struct Geometry {
    static constexpr int Squares = N * N;
    int8_t file[Squares]{}, rank[Squares]{};
    uint8_t cell[Squares]{};  // (file - 1) * 8 + rank - 1, as moves are packed
    // the squares a knight and a king reach, in their order of moves
    uint8_t knightCount[Squares]{}, knight[Squares][8]{};
    uint8_t kingCount[Squares]{}, king[Squares][8]{};
    // the squares along each ray, nearest first
    uint8_t rayCount[Squares][8]{}, ray[Squares][8][N - 1]{};
    // the same as bits, and the knight's, the king's and each side's pawn
    // captures ([0] White)
    uint64_t rayBits[Squares][8]{};
    uint64_t knightBits[Squares]{}, kingBits[Squares]{}, pawnCaptureBits[2][Squares]{};

    constexpr Geometry() {
        for (int r = 1; r <= N; ++r) {
            for (int f = 1; f <= N; ++f) {
                const int s = bitOf<N>(f, r);
                file[s] = static_cast<int8_t>(f);
                rank[s] = static_cast<int8_t>(r);
                cell[s] = static_cast<uint8_t>((f - 1) * 8 + r - 1);
                for (const auto& o : gen::KnightOffsets)
                    if (gen::onBoard<N>(f + o[1], r + o[0]))
                        knight[s][knightCount[s]++] = static_cast<uint8_t>(bitOf<N>(f + o[1], r + o[0]));
                for (const auto& o : gen::KingOffsets)
                    if (gen::onBoard<N>(f + o[1], r + o[0]))
                        king[s][kingCount[s]++] = static_cast<uint8_t>(bitOf<N>(f + o[1], r + o[0]));
                for (int d = 0; d < 8; ++d) {
                    int cf = f + RaySteps[d][1], cr = r + RaySteps[d][0];
                    for (; gen::onBoard<N>(cf, cr); cf += RaySteps[d][1], cr += RaySteps[d][0]) {
                        ray[s][d][rayCount[s][d]++] = static_cast<uint8_t>(bitOf<N>(cf, cr));
                        rayBits[s][d] |= 1ULL << bitOf<N>(cf, cr);
                    }
                }
                for (int k = 0; k < knightCount[s]; ++k) knightBits[s] |= 1ULL << knight[s][k];
                for (int k = 0; k < kingCount[s]; ++k) kingBits[s] |= 1ULL << king[s][k];
                for (int side = 0; side < 2; ++side) {
                    const int next = r + (side == 0 ? 1 : -1);
                    if (next < 1 || next > N) continue;
                    if (f > 1) pawnCaptureBits[side][s] |= 1ULL << bitOf<N>(f - 1, next);
                    if (f < N) pawnCaptureBits[side][s] |= 1ULL << bitOf<N>(f + 1, next);
                }
            }
        }
    }
};

template <int N>
inline constexpr Geometry<N> GeometryOf{};

// The code on the square of bit s (the board's squares by file, then rank,
// as the packed cell).
template <int N>
[[gnu::always_inline]] inline i16 codeAt(const Position& p, int s) {
    const int cell = GeometryOf<N>.cell[s];
    return p.squares[cell >> 3][cell & 7];
}

// The number of squares in a set (in a few steps everywhere, where the
// builtin may be a library call).
constexpr int squareCount(uint64_t b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}

// Whether a ray runs to higher bits (up the board, or along a rank to the
// right).
constexpr bool risingRay(int d) { return d == Up || d == Right || d == UpLeft || d == UpRight; }

// The first of the (non-empty) squares blockers along ray d from its start.
[[gnu::always_inline]] inline int firstOnRay(int d, uint64_t blockers) {
    return risingRay(d) ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
}

// The squares a slider on s reaches along ray d over the occupied squares
// all: the empty ones up to the first occupied, and that one.
template <int N>
[[gnu::always_inline]] inline uint64_t rayReach(int s, int d, uint64_t all) {
    const Geometry<N>& B = GeometryOf<N>;
    const uint64_t ray = B.rayBits[s][d], blockers = ray & all;
    if (!blockers) return ray;
    return ray ^ B.rayBits[firstOnRay(d, blockers)][d];
}

// The bits of each side's pieces on a board ([0] White, [1] Black).
template <int N>
inline void occupancyOf(const Position& p, uint64_t (&occ)[2]) {
    occ[0] = occ[1] = 0;
    for (int r = 1; r <= N; ++r) {
        for (int f = 1; f <= N; ++f) {
            const i16 code = p.at(f, r);
            if (code != 0) occ[code > 0 ? 0 : 1] |= 1ULL << bitOf<N>(f, r);
        }
    }
}

}  // namespace kivo::fast
