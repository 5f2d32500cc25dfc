// The fast search against the reference: a differential sample of random
// positions, hand-made positions for each place where a pruning search could
// part from the reference, and whole games that must replay identically.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/move_application.h"
#include "core/engine/notation.h"
#include "core/engine/search_fast.h"
#include "core/engine/search_fast_node.h"
#include "core/engine/search_table.h"
#include "programs/common/programs.h"
#include "tests/support/board_fixture.h"
#include "tools/check/autoplay.h"
#include "tools/check/bench_positions.h"
#include "tools/check/search_diff_cases.h"

namespace kivo {
namespace {

using testing::quietRules;
using testing::stateWith;

bool sanitized() { return std::getenv("KIVO_SANITIZED") != nullptr; }

TEST(FastSearchDiff, RandomPositionsOfEveryProgramAgree) {
    for (const VariantRules* rules : {&kivoRules(), &talmiroRules(), &zorvikRules()}) {
        DiffOptions o;
        o.rules = rules;
        o.count = sanitized() ? 30 : 240;
        o.maxDepth = sanitized() ? 3 : 4;
        o.deepEvery = sanitized() ? 0 : (rules->boardSide == 6 ? 20 : 0);
        o.deepMax = 5;
        o.seed = 20240611;
        o.jobs = 2;
        const DiffResult r = runSearchDiff(o);
        EXPECT_EQ(r.mismatches, 0) << rules->programName << "\n" << (r.reports.empty() ? "" : r.reports[0]);
    }
}

TEST(FastSearchDiff, TheThreadedRootAgreesOnAnyNumberOfThreads) {
    for (const VariantRules* rules : {&kivoRules(), &talmiroRules(), &zorvikRules()}) {
        for (int threads : {2, 5}) {
            DiffOptions o;
            o.rules = rules;
            o.count = sanitized() ? 6 : (rules->boardSide == 6 ? 24 : 10);
            o.minDepth = 4;
            o.maxDepth = sanitized() || rules->boardSide == 8 ? 4 : 5;
            o.deepEvery = 0;
            o.seed = 977 + static_cast<uint32_t>(threads);
            o.searchThreads = threads;
            o.jobs = 3;  // searches at the same time, each with helpers of its own
            const DiffResult r = runSearchDiff(o);
            EXPECT_EQ(r.mismatches, 0) << rules->programName << ", " << threads << " threads\n"
                                       << (r.reports.empty() ? "" : r.reports[0]);
        }
    }
}

// One thread's answer, to compare the threaded search with where the
// reference would take too long.
i16 fastOnOneThread(GameState& g, bool white, Move& m, i16 ply) {
    g.settings.search.threads = 1;
    return searchBestMoveFast(g, white, m, ply);
}

i16 fastOnOneThreadWithItsOwnTable(GameState& g, bool white, Move& m, i16 ply) {
    g.engine.searchTable = nullptr;
    return fastOnOneThread(g, white, m, ply);
}

// Deep searches share nodes below the root between the threads (the moves
// after the first of a node four or more plies above the leaves), and a cut
// there stops the others: on 3 and 8 threads the bench positions give the
// single thread's move, score, count and draws.
TEST(FastSearchThreads, SharedNodesGiveTheSingleThreadsAnswers) {
    for (const BenchSet& set : benchSets()) {
        const VariantRules& rules = set.rules();
        const int depth = rules.boardSide == 6 ? (sanitized() ? 6 : 8) : 5;
        for (const BenchPosition& bp : set.positions) {
            DiffCase c;
            std::string bad;
            ASSERT_TRUE(setUpBenchPosition(c.state, rules, bp, &bad)) << bad;
            c.whiteToMove = c.state.sideToMove;
            c.state.searchDepth = wrap16(depth);
            c.state.settings.search.tableMb = 16;
            for (int threads : {3, 8}) {
                c.state.settings.search.threads = threads;
                EXPECT_EQ(compareSearches(c, fastOnOneThread), "")
                    << rules.programName << " " << bp.name << ", " << threads << " threads";
            }
            // what a stopped search left in the table: nothing it did not prove
            GameState threaded = c.state;
            threaded.settings.search.threads = 8;
            Move m;
            searchBestMoveFast(threaded, c.whiteToMove, m, 0);
            DiffCase after = c;
            after.state.settings.search.threads = 1;
            after.state.engine.searchTable = threaded.engine.searchTable;
            EXPECT_EQ(compareSearches(after, fastOnOneThreadWithItsOwnTable), "")
                << rules.programName << " " << bp.name << ", the table of a search on 8 threads";
        }
    }
}

// The fast search scores and applies moves below the root from DeepTerms: the
// terms and the piece placed must be the move application's own, for every
// program, piece, target, rank and ply.
template <int N>
void checkDeepTerms(const DiffCase& c, std::mt19937& random, int& checked) {
    const GameState& g = c.state;
    const DeepTerms terms(*g.rules, g.halfMoveCount);
    for (int f = 1; f <= N; ++f) {
        for (int r = 1; r <= N; ++r) {
            const i16 own = g.position.at(f, r);
            if (own == 0) continue;
            const bool white = own > 0;
            const i16 kind = white ? own : wrap16(-own);
            for (int tf = 1; tf <= N; ++tf) {
                for (int tr = 1; tr <= N; ++tr) {
                    const i16 target = g.position.at(tf, tr);
                    if ((tf == f && tr == r) || (target != 0 && (target > 0) == white)) continue;
                    if (kind == PawnCode && tf != f && target == 0) continue;  // en passant: never searched
                    const int ply = 1 + static_cast<int>(random() % 12);
                    GameState a = g;
                    applyMoveImpl<N, true>(a, a.position, Move{wrap16(r), wrap16(f), wrap16(tr), wrap16(tf)},
                                           wrap16(ply));
                    const i16 expected =
                        wrap16(g.position.score + terms.delta<N>(white, kind, tf, tr, target, ply));
                    ASSERT_EQ(a.position.score, expected)
                        << g.rules->programName << " " << f << r << "-" << tf << tr << " ply " << ply << "\n"
                        << describeCase(c);
                    ASSERT_EQ(a.position.at(tf, tr), terms.placed<N>(own, tr)) << f << r << "-" << tf << tr;
                    ASSERT_EQ(a.position.at(f, r), 0);
                    ++checked;
                }
            }
        }
    }
}

TEST(FastSearchLeaves, DeepTermsAreTheMoveApplicationsOwn) {
    for (const VariantRules* rules : {&kivoRules(), &talmiroRules(), &zorvikRules()}) {
        std::mt19937 random(77);
        int checked = 0;
        for (int i = 0; i < 60; ++i) {
            const DiffCase c = makeDiffCase(*rules, random, 3);
            if (rules->boardSide == 6) checkDeepTerms<6>(c, random, checked);
            else checkDeepTerms<8>(c, random, checked);
        }
        EXPECT_GT(checked, 1000) << rules->programName;
    }
}

// The wrap guard counts the pieces (pawns aside) with a free square beside
// them in one of their own directions (a knight: its jumps): the count from
// the sides' bits must be the board's, square by square, for both sides of
// every program's random boards.
template <int N>
int movablePiecesOnTheBoard(const GameState& g, bool white) {
    int count = 0;
    for (int f = 1; f <= N; ++f) {
        for (int r = 1; r <= N; ++r) {
            const i16 code = g.position.at(f, r);
            if (code == 0 || (code > 0) != white) continue;
            const int kind = code > 0 ? code : -code;
            if (kind == PawnCode) continue;
            const auto& steps = kind == g.rules->knightCode ? gen::KnightOffsets : gen::KingOffsets;
            bool any = false;
            for (const auto& o : steps) {
                const int tf = f + o[1], tr = r + o[0];
                const bool straight = o[0] == 0 || o[1] == 0;
                if (kind == RookCode && !straight) continue;
                if (kind == g.rules->bishopCode && kind != g.rules->knightCode && straight) continue;
                if (!gen::onBoard<N>(tf, tr)) continue;
                const i16 t = g.position.at(tf, tr);
                any = any || (white ? t <= 0 : t >= 0);
            }
            if (any) ++count;
        }
    }
    return count;
}

TEST(FastSearchLeaves, MovablePiecesAreCountedAsOnTheBoard) {
    for (const VariantRules* rules : {&kivoRules(), &talmiroRules(), &zorvikRules()}) {
        std::mt19937 random(31);
        for (int i = 0; i < 200; ++i) {
            DiffCase c = makeDiffCase(*rules, random, 3);
            for (const bool white : {true, false}) {
                if (rules->boardSide == 6) {
                    fast::Ctx<6> ctx(c.state, white);
                    ASSERT_EQ(fast::movablePieces(ctx, white), movablePiecesOnTheBoard<6>(c.state, white))
                        << describeCase(c);
                } else {
                    fast::Ctx<8> ctx(c.state, white);
                    ASSERT_EQ(fast::movablePieces(ctx, white), movablePiecesOnTheBoard<8>(c.state, white))
                        << describeCase(c);
                }
            }
        }
    }
}

// A side's squares as bits come back in its scan order: White's from rank
// N down, Black's from rank 1 up, each rank from file 1.
template <int N, bool W>
void checkScanOrder(std::mt19937& random) {
    for (int i = 0; i < 200; ++i) {
        uint64_t squares = 0;
        for (int s = 0; s < N * N; ++s)
            if (random() % 3 == 0) squares |= 1ULL << s;
        std::vector<int> expected, scanned;
        for (int k = 1; k <= N; ++k)
            for (int f = 1; f <= N; ++f)
                if (squares >> fast::bitOf<N>(f, W ? N + 1 - k : k) & 1)
                    expected.push_back(fast::bitOf<N>(f, W ? N + 1 - k : k));
        for (uint64_t order = fast::scanOrder<N, W>(squares); order; order &= order - 1)
            scanned.push_back(fast::scanSquare<N, W>(__builtin_ctzll(order)));
        ASSERT_EQ(scanned, expected) << N << "x" << N << (W ? " White " : " Black ") << squares;
    }
}

TEST(FastSearchBoard, SquaresComeInTheScanOrder) {
    std::mt19937 random(5);
    checkScanOrder<6, true>(random);
    checkScanOrder<6, false>(random);
    checkScanOrder<8, true>(random);
    checkScanOrder<8, false>(random);
}

// A hand-made case: the pieces, the side, the depth, the half-move count and
// the leftover count; everything else as at a game start.
DiffCase handMade(const VariantRules& rules, const char* placement, bool white, int depth, int halfMoves = 40,
                  int leftover = 0, int word = 0) {
    DiffCase c;
    c.state = stateWith(rules, placement, wrap16(halfMoves));
    c.state.searchDepth = wrap16(depth);
    c.state.engine.ply2MoveCount = wrap16(leftover);
    c.state.position.score = wrap16(word);
    seedRng(c.state.rng, 7);
    c.whiteToMove = white;
    return c;
}

// A node above the leaves that may search in any order scores captures
// first and each piece's quiet moves at once: for every window that allows
// it, its result must be the one of the scan in the generation order (the
// bound at a cut, else the exact best), for both sides, on boards with
// every kind of piece, at two plies (captures are discounted by ply) and
// with the leftover count the case draws.
template <int N>
void checkFrontier(const DiffCase& dc, int& checked) {
    for (const bool white : {true, false}) {
        GameState g = dc.state;
        if (fast::decided(g.position.score)) return;
        fast::Ctx<N> c(g, white);
        for (const int ply : {3, 4}) {
            // the exact value, and windows around it and far from it
            const int v = white ? fast::frontierInOrder<N, true>(c, ply, -fast::Inf, PastKingLost)
                                : fast::frontierInOrder<N, false>(c, ply, -PastKingLost, fast::Inf);
            for (const int edge : {v - 300, v - 1, v, v + 1, v + 300})
                for (const int width : {1, 2, 60, 2 * fast::Inf}) {
                    const int hi = white ? std::min(edge, PastKingLost) : std::min(edge + width, fast::Inf);
                    const int lo = white ? std::max(hi - width, -fast::Inf) : std::max(edge, -PastKingLost);
                    if (lo >= hi) continue;
                    const int inOrder = white ? fast::frontierInOrder<N, true>(c, ply, lo, hi)
                                              : fast::frontierInOrder<N, false>(c, ply, lo, hi);
                    const int anyOrder = white ? fast::frontierAnyOrder<N, true>(c, ply, lo, hi)
                                               : fast::frontierAnyOrder<N, false>(c, ply, lo, hi);
                    ASSERT_EQ(anyOrder, inOrder) << (white ? "White" : "Black") << " ply " << ply << " window (" << lo
                                                 << ", " << hi << ")\n"
                                                 << describeCase(dc);
                    ++checked;
                }
        }
    }
}

TEST(FastSearchLeaves, NodesAboveTheLeavesScoreAsTheGenerationOrderDoes) {
    for (const VariantRules* rules : {&kivoRules(), &talmiroRules(), &zorvikRules()}) {
        std::mt19937 random(91);
        int checked = 0;
        for (int i = 0; i < 400; ++i) {
            const DiffCase c = makeDiffCase(*rules, random, 3);
            if (rules->boardSide == 6) checkFrontier<6>(c, checked);
            else checkFrontier<8>(c, checked);
        }
        EXPECT_GT(checked, 4000) << rules->programName;
    }
    // small boards where one piece's moves decide: a knight whose lowest
    // target is on an edge file, pawns on their first rank, pawn captures
    // with the structure adjustment, early in the game (the king's and the
    // queen's moves cost)
    int checked = 0;
    for (const char* placement : {"Kh1 Nb3 kh8", "Ka8 kh1 nb6", "Kh1 Pb2 Pc2 Pe2 ke8 pd3 pf3 nc6",
                                  "Kh1 Qd1 Pa2 Pb3 ka8 pa3 pc4 rh8"})
        for (const int halfMoves : {0, 40})
            for (const bool white : {true, false})
                checkFrontier<8>(handMade(kivoRules(), placement, white, 4, halfMoves, 3), checked);
}

struct TrapCase {
    const char* name;
    const char* placement;
    bool white;
    int depth;
    int leftover;
    int word;
};

TEST(FastSearchTraps, HandMadePositionsAgreeWithTheReference) {
    const TrapCase cases[] = {
        // the king can be taken at once, by a piece scanned after others
        {"king capture cut", "Kc1 Qd2 Pe2 Nb1 Ra8 kh8 pg7 ph7", true, 3, 0, 0},
        {"king capture cut, Black", "Kh1 Ph2 Pg2 ka8 qd7 rb1 nc6", false, 3, 0, 0},
        // the cut inside a line: a rook that takes the king two plies down
        {"king won deeper", "Kg1 Rd1 Pf2 Pg2 Ph2 kg8 rd8 pf7 pg7 ph7", true, 3, 5, 0},
        // stalemate at ply 1: g5-g6 leaves Black only king-losing moves
        {"stalemate at ply 1", "Kf7 Qg5 kh8", true, 2, 0, 0},
        {"stalemate at ply 1, deeper", "Kf7 Qg5 kh8", true, 3, 11, 0},
        {"stalemate at ply 1, Black", "Kh1 kf2 qg4", false, 3, 0, 0},
        {"mate at ply 1", "Kg6 Qa7 kg8", true, 3, 0, 0},
        // a root move takes the king: its leaf uses the count left by the
        // subtree of the move before it, or by the previous search
        {"leaf below a king capture", "Kd1 Nb3 Pa2 Pc2 Qe6 ke8 pd7 pf7", true, 3, 23, 0},
        {"leaf below the first root move", "Ng6 Kc1 kh8", true, 3, 41, 0},
        // words just inside the thresholds
        {"word 8990", "Kg1 Rd1 Pg2 kg8 rd8 pg7", true, 3, 0, 8990},
        {"word -8999", "Kg1 Rd1 Pg2 kg8 rd8 pg7", false, 3, 0, -8999},
        {"word 8999 with a capture", "Kg1 Qd1 Pg2 kg8 rd8 pg7", true, 3, 0, 8999},
        // no king for Black and nothing that moves after the pawn capture: a
        // node without moves is worth 32700, which the structure bonus wraps
        {"no moves behind a pawn capture", "Kh1 Pd3 Pd4 Pd5 Pe4 Pa2 pe5 pd6 pa7", false, 3, 0, 0},
        {"blocked and kingless", "Kh1 Pd3 Pd4 Pd5 pe5 pd6", true, 4, 0, 0},
        // Black has no move after any root move: every ply-1 node reads the
        // count the root moves before it left
        {"no reply at all", "Kh1 Pd5 pd6", true, 4, 7, 0},
        {"no reply at all, deeper", "Kh1 Ng1 Pd5 pd6", true, 5, 30, 0},
    };
    static const VariantRules quiet = quietRules(kivoRules());
    for (const VariantRules* rules : {&kivoRules(), &quiet}) {
        for (const TrapCase& t : cases) {
            // also on threads, one ply deeper (the parallel root starts at 4)
            for (int threads : {1, 3}) {
                DiffCase c = handMade(*rules, t.placement, t.white, t.depth + (threads > 1), 40, t.leftover, t.word);
                c.state.settings.search.threads = threads;
                EXPECT_EQ(compareSearches(c), "") << t.name << ", " << threads << " threads";
            }
        }
    }
}

TEST(FastSearchTraps, TheLeftoverCountReachesTheScoreAndIsLeftAsTheReferenceLeavesIt) {
    // the knight's first move takes the king: the leaf directly below it
    // carries 6 x the count left by the previous search
    static const VariantRules quiet = quietRules(kivoRules());
    for (int leftover : {0, 5, 40}) {
        DiffCase c = handMade(quiet, "Ng6 Kc1 kh8", true, 3, 40, leftover);
        GameState g = c.state;
        Move best;
        const i16 v = searchBestMoveFast(g, true, best, 0);
        // the king, 20 nearer, the knight to the edge; Black is to move there
        EXPECT_EQ(v, 20000 + 20 - 26 - 6 * leftover);
        EXPECT_EQ(compareSearches(c), "") << leftover;
    }
}

// Any root move may be searched first: its score bounds the others, and
// one before it that only equals it is still the one played. On threads a
// first move that is not the best leaves the others searched with its
// bound until the better scores found meanwhile narrow their windows.
TEST(FastSearchTraps, AnyRootMoveSearchedFirstGivesTheSameAnswer) {
    static const VariantRules quietSmall = quietRules(talmiroRules());
    const DiffCase cases[] = {
        handMade(quietSmall, "Kc1 Na1 Nf1 Pb2 Pe2 kc6 na6 nf6 pb5 pe5", true, 4),
        handMade(quietSmall, "Kc1 Na1 Nf1 Pb2 Pe2 kc6 na6 nf6 pb5 pe5", false, 5),
        handMade(talmiroRules(), "Kc1 Qd1 Pb2 Pc3 Pe2 kd6 rf6 pb5 pc5 pe4", true, 5, 30, 3),
        handMade(zorvikRules(), "Kc1 Rf1 Bd2 Pa2 Pd3 kd6 qa6 bc5 pb4 pe5", false, 5, 22, 7),
    };
    for (const DiffCase& original : cases) {
        for (int first = 1; first <= 16; ++first) {
            for (int threads : {1, 4}) {
                DiffCase c = original;
                c.state.settings.search.firstMove = first;
                c.state.settings.search.threads = threads;
                EXPECT_EQ(compareSearches(c), "") << "move " << first << " first, " << threads << " threads\n"
                                                  << describeCase(c);
            }
        }
    }
}

TEST(FastSearchTraps, TiesKeepTheFirstMoveInTheGenerationOrder) {
    // a mirror-symmetric position without noise: many root moves score the
    // same, and the first of them must be the one played
    static const VariantRules quiet = quietRules(kivoRules());
    static const VariantRules quietSmall = quietRules(talmiroRules());
    // from depth 5 the likely best move is searched first: a move before it
    // that only equals it must still be the one played
    for (int depth = 1; depth <= 6; ++depth) {
        if (depth <= 5) {
            EXPECT_EQ(compareSearches(handMade(quiet, "Kd1 Ra1 Rh1 Pc2 Pf2 kd8 ra8 rh8 pc7 pf7", true, depth)), "")
                << "depth " << depth;
        }
        for (bool white : {false, true})
            EXPECT_EQ(compareSearches(handMade(quietSmall, "Kc1 Na1 Nf1 Pb2 Pe2 kc6 na6 nf6 pb5 pe5", white, depth)),
                      "")
                << "depth " << depth;
    }
}

TEST(FastSearchTraps, SixBySixTrapsAgree) {
    const TrapCase cases[] = {
        {"king capture", "Kc1 Qa3 Nb1 Pb2 kf6 pe5 pf5", true, 5, 3, 0},
        {"stalemate at ply 1", "Ke4 Qd5 kf6", true, 4, 0, 0},
        {"ending", "Kc2 Rd1 Pa3 Pe3 kb5 rc6 pa5 pf4", true, 5, 9, 0},
    };
    for (const VariantRules* rules : {&talmiroRules(), &zorvikRules()}) {
        for (const TrapCase& t : cases) {
            if (rules == &zorvikRules() && std::string(t.placement).find('Q') != std::string::npos) continue;
            const int depth = sanitized() ? t.depth - 1 : t.depth;
            EXPECT_EQ(compareSearches(handMade(*rules, t.placement, t.white, depth, 30, t.leftover)), "")
                << rules->programName << ": " << t.name;
        }
    }
}

// TALMIRO boards where every root move loses the king.
struct LostEverywhere {
    const char* placement;
    bool white;
    int halfMoves, leftover, word;
};
const LostEverywhere kLostEverywhere[] = {
    {"ka3 Ra5 Qc1 Pc3 Kd1 Qe6 rf5", false, 36, 4, 1840},
    {"ra2 Pb3 pb4 pb5 Rc1 Kd3 qd4 pd5 ke5 re6 Pf3 pf5", true, 30, 0, -1585},
    {"ra1 Pa3 rb5 pd4 kd6 Pe3 Kf1 Rf3 nf4 pf5 rf6", true, 41, 54, -1270},
};

// Where every root move loses the king, a node whose window reaches past a
// won king, and whose value lies there too, is worth the best move of the
// first piece in the scan order that wins the king (not of the piece with
// the best such move, nor of the first capture that wins it).
TEST(FastSearchTraps, TheFirstPieceThatWinsTheKingDecides) {
    for (const LostEverywhere& t : kLostEverywhere) {
        for (int threads : {1, 3}) {
            DiffCase c = handMade(talmiroRules(), t.placement, t.white, sanitized() ? 5 : 6, t.halfMoves,
                                  t.leftover, t.word);
            c.state.settings.search.threads = threads;
            EXPECT_EQ(compareSearches(c), "") << t.placement << ", " << threads << " threads";
        }
    }
}

// The moves the fast search applies on the bench positions, against the
// number kept with the bench: it changes exactly when the tree changes
// (update the file when a change is meant to change the tree).
TEST(FastSearch, TheBenchSignatureIsTheKeptOne) {
    std::ifstream in(std::string(KIVO_SOURCE_DIR) + "/tools/check/bench_signature.txt");
    unsigned long long kept = 0;
    ASSERT_TRUE(in >> kept) << "no kept signature";
    EXPECT_EQ(benchSignature(), kept);
}

// The table is keyed by what the rules say, not where they lie: the same
// search with a copy of the rules elsewhere in memory, on a table small
// enough to overflow, applies the same moves.
TEST(FastSearch, NodeCountsDoNotDependOnWhereTheRulesLie) {
    const BenchSet& set = benchSets()[1];
    const VariantRules copy = set.rules();
    uint64_t counts[2] = {0, 0};
    for (const VariantRules* rules : {&set.rules(), &copy}) {
        GameState g;
        ASSERT_TRUE(setUpBenchPosition(g, *rules, set.positions[2], nullptr));
        g.settings.search.tableMb = 1;
        g.searchDepth = 8;
        Move best;
        searchBestMoveFast(g, g.sideToMove, best, 0);
        counts[rules == &copy] = g.engine.movesTried;
    }
    EXPECT_EQ(counts[0], counts[1]);
}

// A search that counts makes every node's moves at once; one that does not
// makes them in stages (the table's move or the hint, the captures, the
// killers, the quiet moves) where the node may search in any order. The
// two orders must be one: the same answers from the same applied moves,
// with the table and the hints and without them.
TEST(FastSearch, MovesMadeInStagesGiveTheSameTree) {
    for (const BenchSet& set : benchSets()) {
        const int depth = set.rules().boardSide == 8 ? 5 : 7;
        for (size_t i = 0; i < set.positions.size(); i += 2) {
            for (int tableMb : {0, 1}) {
                std::string answers[2];
                for (int counting : {0, 1}) {
                    GameState g;
                    ASSERT_TRUE(setUpBenchPosition(g, set.rules(), set.positions[i], nullptr));
                    g.settings.search.tableMb = tableMb;
                    g.searchDepth = depth;
                    SearchStats stats;
                    if (counting) g.settings.search.stats = &stats;
                    Move best;
                    const i16 score = searchBestMoveFast(g, g.sideToMove, best, 0);
                    answers[counting] = moveText(best) + " " + std::to_string(score) + " " +
                                        std::to_string(g.engine.ply2MoveCount) + " " + std::to_string(g.engine.movesTried);
                }
                EXPECT_EQ(answers[0], answers[1])
                    << set.rules().programName << " position " << i << ", table " << tableMb << " MB";
            }
        }
    }
}

// The moves of a node in the picker's order, as text.
template <int N, bool W>
std::vector<std::string> takeMoves(fast::Picker<N, W>& order, int count) {
    std::vector<std::string> moves;
    while (count-- > 0)
        if (const fast::FastMove* m = order.next()) moves.push_back(moveText(fast::asMove(*m)));
    return moves;
}

// Where a node may search in any order: the captures, the killer, the
// rook's capture of a pawn the king defends, then the quiet moves by how
// often they cut (the counts as they stand when the
// picker comes to them), the others in the generation order; a whole list
// and one made in stages give that order alike. A node that must keep the
// generation order ignores the counts.
TEST(FastSearch, QuietMovesGoByTheirCutsWhereTheNodeMayReorder) {
    const GameState start = stateWith(kivoRules(), "Ka1 Rh1 Nb1 Pe4 kg7 pd5 ph6");
    GameState g = start;
    fast::Ctx<8> c(g, true);
    constexpr int ply = 3;
    auto bit = [](const char* square) { return fast::bitOf<8>(square[0] - 'a' + 1, square[1] - '0'); };
    c.killers[ply][0] = fast::packSquares(2, 1, 3, 3);  // b1c3
    c.history[0][bit("h1")][bit("h5")] = 5;
    fast::MoveList whole, staged, plain;
    fast::generateKeyed<8, true>(c, whole, ply);
    auto byKey = fast::Picker<8, true>::whole(c, whole, true);
    auto inStages = fast::Picker<8, true>::inStages(c, staged, ply, fast::NoMove);
    const std::vector<std::string> head{"e4d5", "b1c3", "h1h6"};
    EXPECT_EQ(takeMoves(byKey, 3), head);
    EXPECT_EQ(takeMoves(inStages, 3), head);
    // a cut below the killer counts before the quiet moves are ordered
    c.history[0][bit("h1")][bit("h3")] = 9;
    const std::vector<std::string> quiet{"h1h3", "h1h5"};
    EXPECT_EQ(takeMoves(byKey, 2), quiet);
    EXPECT_EQ(takeMoves(inStages, 2), quiet);
    EXPECT_EQ(takeMoves(byKey, 100), takeMoves(inStages, 100));

    fast::generate<8, true>(c, plain);
    auto inOrder = fast::Picker<8, true>::whole(c, plain, false);
    std::vector<std::string> generated;
    for (int i = 0; i < plain.n; ++i) generated.push_back(moveText(fast::asMove(plain.m[i])));
    EXPECT_EQ(takeMoves(inOrder, 100), generated);
}

// A killer that is no quiet move on this board (a capture here, a square of
// its own side's, a square it cannot reach) is not served as a killer: both
// pickers give every move once, in the same order, the capture among the
// captures.
TEST(FastSearch, KillersThatAreNoQuietMoveHereAreServedOnceInTheirPlace) {
    const GameState start = stateWith(kivoRules(), "Ka1 Rh1 Nb1 Pe4 kg7 pd5 ph6");
    const struct {
        const char* name;
        uint16_t killer;
    } cases[] = {
        {"a capture here", fast::packSquares(5, 4, 4, 5)},      // e4d5
        {"onto its own piece", fast::packSquares(1, 1, 2, 1)},  // a1b1
        {"past a blocker", fast::packSquares(8, 1, 8, 7)},      // h1h7
        {"a quiet move", fast::packSquares(2, 1, 3, 3)},        // b1c3
    };
    for (const auto& t : cases) {
        GameState g = start;
        fast::Ctx<8> c(g, true);
        constexpr int ply = 3;
        c.killers[ply][0] = t.killer;
        fast::MoveList whole, staged, plain;
        fast::generateKeyed<8, true>(c, whole, ply);
        auto byKey = fast::Picker<8, true>::whole(c, whole, true);
        auto inStages = fast::Picker<8, true>::inStages(c, staged, ply, fast::NoMove);
        std::vector<std::string> ordered = takeMoves(byKey, 100);
        EXPECT_EQ(takeMoves(inStages, 100), ordered) << t.name;
        fast::generate<8, true>(c, plain);
        std::vector<std::string> generated;
        for (int i = 0; i < plain.n; ++i) generated.push_back(moveText(fast::asMove(plain.m[i])));
        std::sort(ordered.begin(), ordered.end());
        std::sort(generated.begin(), generated.end());
        EXPECT_EQ(ordered, generated) << t.name;
    }
}

// A table larger than the system can give (a petabyte) is made as large as
// it can be, and the state keeps it for its searches.
TEST(FastSearchTable, ATableTheSystemCannotGiveIsMadeAsLargeAsItCanBe) {
    auto g = std::make_unique<GameState>();
    initGameState(*g, kivoRules(), nullptr);
    const int asked = 1 << 30;
    g->settings.search.tableMb = asked;
    const int got = prepareSearchTable(*g);
    EXPECT_GT(got, 0);
    EXPECT_LT(got, asked);
    EXPECT_EQ(g->settings.search.tableMb, got);
    ASSERT_NE(g->engine.searchTable, nullptr);
    EXPECT_EQ(g->engine.searchTable->megabytes, static_cast<size_t>(got));
    EXPECT_EQ(searchTableOf(*g), g->engine.searchTable.get());
}

// The table doubles the part in use when half of it is taken, as before;
// the pages that doubling puts in use are in memory by then (touched once a
// quarter was taken), so that no search pays for taking them.
TEST(FastSearchTable, TheNextDoublingsPagesAreInMemoryBeforeTheyAreUsed) {
    SearchTable t(64);
    std::mt19937_64 keys(7);
    const auto fill = [&](size_t entries) {
        for (size_t i = 0; i < entries; ++i)
            t.store(keys() | 1ULL << 63, 5, SearchTable::Exact, SearchTable::NoMove, 3);
    };
    // searches that store a little each, as a game's do, until 8 MB of
    // buckets are in use (the last half beyond the large page the first
    // megabyte lies on); the part in use doubles when half is taken
    const size_t mb = (size_t{1} << 20) / 64;
    while (t.mask + 1 < 8 * mb) {
        const size_t used = t.mask + 1;
        fill(used / 8);
        t.startSearch();
        ASSERT_TRUE(t.mask + 1 == used || t.mask + 1 == 2 * used);
    }
    // nothing was stored in the last 4 MB
    const size_t bytes = 4 * mb * 64, pages = bytes / 4096;
    std::vector<unsigned char> in(pages);
    ASSERT_EQ(mincore(t.words + 4 * mb * 8, bytes, in.data()), 0);
    EXPECT_EQ(std::count_if(in.begin(), in.end(), [](unsigned char p) { return p & 1; }),
              static_cast<long>(pages));
}

// Where the table keeps an entry follows from the position and the program
// alone: the same search with the same rules at another address (a copy on
// the heap) fills a small table the same way and counts the same nodes, as
// every run of the program and the page's build of it do.
TEST(FastSearchTable, TheNodeCountDoesNotDependOnWhereTheRulesLie) {
    const BenchSet& set = benchSets()[1];
    const VariantRules& rules = set.rules();
    ASSERT_EQ(rules.boardSide, 6);
    const auto copy = std::make_unique<VariantRules>(rules);
    uint64_t nodes[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto g = std::make_unique<GameState>();
        std::string bad;
        ASSERT_TRUE(setUpBenchPosition(*g, rules, set.positions[0], &bad)) << bad;
        g->rules = i == 0 ? &rules : copy.get();
        g->searchDepth = 9;
        g->settings.search.threads = 1;
        g->settings.search.tableMb = 1;
        Move m;
        searchBestMoveFast(*g, g->sideToMove, m, 0);
        nodes[i] = g->engine.movesTried;
    }
    EXPECT_EQ(nodes[0], nodes[1]);
}

// Every root move loses the king: the threads search below -9001 (Black:
// above 9001) only in the merge, in order, as the single thread does. From
// depth 5 on the likely best is searched first, and found lost.
TEST(FastSearchTraps, ThreadedRootsWhoseKingIsLostEverywhere) {
    for (const LostEverywhere& t : kLostEverywhere) {
        for (int depth : {4, 5}) {
            for (int threads : {2, 4}) {
                DiffCase c = handMade(talmiroRules(), t.placement, t.white, depth, t.halfMoves, t.leftover,
                                      t.word);
                c.state.settings.search.threads = threads;
                EXPECT_EQ(compareSearches(c), "")
                    << t.placement << ", depth " << depth << ", " << threads << " threads";
            }
        }
    }
}

// On threads the count left after the last root move comes from both tests
// of every reply at once (does it lose the king, does it win one), searched
// by all the threads; the scan in order reads only the answers it needs.
TEST(FastSearchThreads, TheCountLeftAfterTheLastRootMoveIsTheSingleThreads) {
    struct Count {
        const VariantRules& rules;
        const char* placement;
        bool white;
        int depth, halfMoves, leftover, word;
    } cases[] = {
        // boards where the answers read the wrong way round leave another
        // count (and, where a root move takes the king, another score)
        {talmiroRules(),
         "Ra1 Pa2 Na4 pa5 ra6 Pb4 pb5 nb6 Qc1 Pc2 pc5 qc6 Kd1 Pd2 pd5 kd6 Ne1 pe2 pe5 ne6 Rf1 Pf2 rf6", true, 4, 7,
         3, -120},
        {zorvikRules(), "ka6 Rb1 Pc2 pc3 Rd1 Kd2 Pd3 bd5 Rd6 Pe4 Pf2 pf3", true, 4, 64, 0, 1288},
        // replies that all lose the king (the stalemate test), and a mate
        {kivoRules(), "Kf7 Qg5 kh8", true, 5, 40, 11, 0},
        {kivoRules(), "Kg6 Qa7 kg8", true, 5, 40, 0, 0},
    };
    for (const Count& t : cases) {
        for (int threads : {2, 8}) {
            DiffCase c = handMade(t.rules, t.placement, t.white, t.depth, t.halfMoves, t.leftover, t.word);
            c.state.settings.search.threads = threads;
            EXPECT_EQ(compareSearches(c), "") << t.placement << ", " << threads << " threads";
        }
    }
}

TEST(FastSearch, CallsItDoesNotHandleGoToTheReference) {
    GameState g = stateWith(kivoRules(), "Kc1 kh8", 10);
    g.searchDepth = 2;
    EXPECT_TRUE(fastSearchApplies(g, 0));
    EXPECT_FALSE(fastSearchApplies(g, 1));
    g.position.score = 9000;
    EXPECT_FALSE(fastSearchApplies(g, 0));
    g.position.score = 0;
    g.searchDepth = 0;
    EXPECT_FALSE(fastSearchApplies(g, 0));
    g.searchDepth = 2;
    VariantRules ownApplication = kivoRules();  // a program with its own move application
    ownApplication.applyMove = [](GameState&, Position&, Move, i16) {};
    g.rules = &ownApplication;
    EXPECT_FALSE(fastSearchApplies(g, 0));
}

// Autoplay: the computer plays both sides, each move found by the search and
// applied as a real move, the depth following the program's policy.
// A game the computer plays against itself; threads 0: with the reference
// search, else with the fast one on that many threads.
std::string autoplay(const VariantRules& rules, i16 level, uint32_t seed, int threads, int halfMoves) {
    GameState g = autoplayStart(rules, level, seed);
    g.settings.search.threads = std::max(threads, 1);
    for (int half = 0; half < halfMoves && !g.gameOver; ++half) {
        Move best{};
        const i16 score = threads > 0 ? searchBestMove(g, g.sideToMove, best, 0)
                                      : searchBestMoveReference(g, g.sideToMove, best, 0);
        if (best.fromFile == 0) break;
        playAutoplayMove(g, best, score);
    }
    return g.gameRecord + " / count " + std::to_string(g.engine.ply2MoveCount) + " / rng " +
           std::to_string(g.rng.state);
}

TEST(FastSearchReplay, AutoplayGamesAreTheSameWithEitherSearch) {
    struct Game {
        const VariantRules* rules;
        i16 level;
        int halfMoves;
    } games[] = {{&kivoRules(), 3, 40}, {&talmiroRules(), 4, 50}, {&zorvikRules(), 4, 50}};
    for (const Game& game : games) {
        for (uint32_t seed : {3u, 99u}) {
            const int n = sanitized() ? game.halfMoves / 4 : game.halfMoves;
            EXPECT_EQ(autoplay(*game.rules, game.level, seed, 1, n), autoplay(*game.rules, game.level, seed, 0, n))
                << game.rules->programName << " seed " << seed;
        }
    }
}

// A game's searches read the table its earlier searches left, stopped
// shared nodes included: deep games on 8 threads are the single thread's.
TEST(FastSearchReplay, DeepGamesOnThreadsAreTheSingleThreadsGames) {
    for (const VariantRules* rules : {&talmiroRules(), &zorvikRules()}) {
        for (uint32_t seed : {2u, 5u}) {
            const int n = sanitized() ? 10 : 40;
            EXPECT_EQ(autoplay(*rules, 7, seed, 8, n), autoplay(*rules, 7, seed, 1, n))
                << rules->programName << " seed " << seed;
        }
    }
}

}  // namespace
}  // namespace kivo
