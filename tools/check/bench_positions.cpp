/*
 * Turns a fixed table of positions into game states and sums the fast search's work over them.
 * Each entry is a placement or the start position plus a string of moves, which is split into
 * words, parsed and played on a fresh state. The signature then searches that state at several
 * small depths and adds up the moves tried, so the table's contents are part of the number.
 */
#include "tools/check/bench_positions.h"

#include <string>
#include <string_view>

#include "core/engine/engine.h"
#include "core/engine/notation.h"
#include "core/engine/search_fast.h"
#include "programs/common/programs.h"

namespace kivo {

namespace {

// The views point into text, which must outlive them. Runs of spaces and trailing ones give no
// empty words, and an empty string gives an empty list; text must not be null.
std::vector<std::string_view> words(const char* text) {
    std::vector<std::string_view> out;
    std::string_view s(text);
    while (!s.empty()) {
        const size_t start = s.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        s.remove_prefix(start);
        const size_t end = s.find(' ');
        out.push_back(s.substr(0, end));
        s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    }
    return out;
}

}  // namespace

const std::vector<BenchSet>& benchSets() {
    // Changing, adding or removing a position changes benchSignature. The Italian line appears
    // twice, under two depth settings, and so counts twice there.
    static const std::vector<BenchSet> sets = {
        {kivoRules,
         {
             {"start", nullptr, 0, "", false, 5},
             {"italian", nullptr, 0, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6 b1d2 a7a6", false, 4},
             {"queens-gambit", nullptr, 0,
              "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 a1c1 c7c6 f1d3 d5c4 d3c4 f6d5",
              false, 4},
             {"sicilian", nullptr, 0,
              "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6 f2f3 f8e7 d1d2 e8g8 e1c1",
              false, 4},
             {"rook-ending", "Kg1 Rd1 Pa2 Pf2 Pg2 Ph2 kg8 rd8 pa7 pf7 pg7 ph7", 40, "g1f1 g8f8", false, 5},
             {"queen-vs-rook", "Kc3 Qd4 Pb2 kf7 re6 pg6 ph5", 60, "d4d5 f7f6", false, 5},
             {"pawn-ending", "Ke3 Pa4 Pb3 Pf4 Pg3 ke6 pa5 pb6 pf5 pg6", 50, "e3d4 e6d6", false, 5},
             {"italian-5", nullptr, 0, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6 b1d2 a7a6", false, -5},
             {"middlegame-5",
              "Kg1 Qd2 Ra1 Rf1 Bc4 Nc3 Pa2 Pb2 Pc2 Pe4 Pf2 Pg2 Ph2 "
              "kg8 qd8 ra8 rf8 be6 nc6 pa7 pb7 pc7 pd6 pf7 pg7 ph7",
              24, "", false, -5},
         },
         0},
        {talmiroRules,
         {
             {"start", nullptr, 0, "", false, 5},
             {"opening", nullptr, 0, "c2c3 c5c4 b1a3 e6d4 e2e3 d4b3", false, 5},
             {"middlegame", "Kd1 Qc2 Ra1 Rf1 Nc3 Ne3 Pa2 Pb2 Pd3 Pe2 Pf2 kd6 qc6 ra6 rf6 nb4 ne6 pa5 pb5 pc4 pe5 pf5",
              16, "", false, 5},
             {"rook-ending", "Kc2 Rd1 Pa3 Pe3 kb5 rc6 pa5 pf4", 40, "", false, 5},
             {"queen-ending", "Kd1 Qd3 Pb2 Pe2 kc6 qd5 pb5 pf5", 30, "", true, 5},
         },
         9},
        {zorvikRules,
         {
             {"start", nullptr, 0, "", false, 5},
             {"opening", nullptr, 0, "d2d3 c5c4 e1c3 b6d4 c1b3 d4c3", false, 5},
             {"middlegame", "Kd1 Ra1 Rf1 Bb2 Bd3 Nc3 Pa2 Pc2 Pd4 Pe3 Pf2 kd6 ra6 rf6 bb5 be6 nc4 pa5 pb4 pd5 pe4 pf5",
              18, "", false, 5},
             {"rook-ending", "Kc1 Re1 Bd3 Pa2 Pf3 kd6 rb6 bc5 pa5 pe4", 44, "", false, 5},
             {"minor-ending", "Kc2 Bc4 Nd3 Pb3 Pe3 kd6 bf5 nb5 pa4 pf4", 36, "", false, 5},
         },
         9},
    };
    return sets;
}

bool setUpBenchPosition(GameState& g, const VariantRules& rules, const BenchPosition& bp, std::string* bad) {
    initGameState(g, rules, nullptr);
    // With no placement the start position stays and the entry's halfMoveCount is not used.
    if (bp.placement) {
        if (!placePieces(g, bp.placement, bad)) return false;
        g.halfMoveCount = bp.halfMoveCount;
    }
    g.sideToMove = !bp.blackFirst;
    for (std::string_view w : words(bp.moves)) {
        Move m;
        if (!parseMove(w, rules.boardSide, m)) {
            // The caller may pass null when it does not need the word. On failure g is left with
            // the moves before the bad word already played.
            if (bad) *bad = std::string(w);
            return false;
        }
        // the side not to move is the computer's: automatic promotion
        g.humanSide = !g.sideToMove;
        applyMove(g, g.position, m, -1);
        g.sideToMove = !g.sideToMove;
        // Counts on from the placed value: the KIVO rook ending starts at 40 and its two moves
        // bring it to 42.
        g.halfMoveCount = wrap16(g.halfMoveCount + 1);
    }
    // Set again because the last move flipped the side, and because an empty move list never
    // enters the loop.
    g.humanSide = !g.sideToMove;
    return true;
}

uint64_t benchSignature() {
    uint64_t total = 0;
    for (const BenchSet& set : benchSets()) {
        for (const BenchPosition& bp : set.positions) {
            // Depths run to SignatureDepth whatever the entry's maxDepth says: 19 positions at 4
            // depths make 76 searches.
            for (int depth = 1; depth <= SignatureDepth; ++depth) {
                GameState g;
                // Rebuilt for each depth so that no search starts from what the one before it
                // left. One bad entry makes the whole result 0, not a partial sum.
                if (!setUpBenchPosition(g, set.rules(), bp, nullptr)) return 0;
                // Thread count, table size and seed are all pinned, since each could otherwise
                // alter the number of moves tried.
                g.settings.search.threads = 1;
                g.settings.search.tableMb = 1;
                seedRng(g.rng, 1);
                g.searchDepth = wrap16(depth);
                Move best;
                searchBestMoveFast(g, g.sideToMove, best, 0);
                total += g.engine.movesTried;
            }
        }
    }
    return total;
}

}  // namespace kivo
