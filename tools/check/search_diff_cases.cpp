// The differential check of the fast search against the reference.
#include "tools/check/search_diff_cases.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "core/engine/engine.h"
#include "core/engine/search_fast.h"
#include "core/engine/search_reference.h"

namespace kivo {

namespace {

// The generators' own moves of one side, in their order: a policy that only
// records what would be applied.
thread_local std::vector<Move>* recorded = nullptr;

// Plugged into scanSquares in place of a real search: apply notes the move without touching the
// board, and search returns 0 without going deeper. The functions are static, so the list reaches
// them through the thread-local pointer, one for each worker thread.
template <int N>
struct RecordPolicy {
    static void apply(GameState&, Position&, Move m, i16) { recorded->push_back(m); }
    static i16 search(GameState&, bool, Move&, i16) { return 0; }
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

template <int N>
std::vector<Move> movesOf(GameState& g, bool white) {
    std::vector<Move> moves;
    // Must be set before the scan, as apply writes through it; it points to a local and is cleared
    // before returning.
    recorded = &moves;
    SearchNode n;
    // Each side starts from its own worst score: lowest for White, highest for Black.
    n.bestScore = white ? -NoMoveScore : NoMoveScore;
    n.whiteToMove = white;
    // Saved and put back, so the scan leaves the game's board as it was.
    const Position before = g.position;
    if (white) {
        scanSquares<N, RecordPolicy<N>, true>(g, n);
    } else {
        scanSquares<N, RecordPolicy<N>, false>(g, n);
    }
    g.position = before;
    recorded = nullptr;
    return moves;
}

std::vector<Move> legalLooking(GameState& g, bool white) {
    return g.rules->boardSide == 6 ? movesOf<6>(g, white) : movesOf<8>(g, white);
}

// The human's promotion piece, drawn from the game's own generator.
char randomPromotion(GameState& g) {
    const VariantRules& r = *g.rules;
    return r.promotionChoices[randomInt(g.rng, static_cast<int>(r.promotionChoices.size()))].key;
}

// Either king's loss counts, the limit itself included.
bool decidedWord(i16 w) { return w >= KingLostScore || w <= -KingLostScore; }

// The rules are needed because knight and bishop codes differ between programs. With knightCode
// 300, 300 gives N and -300 gives n.
char letterOf(const VariantRules& r, i16 code) {
    const i16 kind = code < 0 ? wrap16(-code) : code;
    char c = '?';
    if (kind == PawnCode) c = 'P';
    else if (kind == r.knightCode) c = 'N';
    else if (kind == r.bishopCode) c = 'B';
    else if (kind == RookCode) c = 'R';
    else if (kind == QueenCode) c = 'Q';
    else if (kind == KingCode) c = 'K';
    return code < 0 ? static_cast<char>(c - 'A' + 'a') : c;
}

// Files and ranks count from 1: file 5, rank 2 gives e2.
std::string squareText(int file, int rank) {
    return {static_cast<char>('a' + file - 1), static_cast<char>('0' + rank)};
}

// Raw numbers, so a placeholder such as (9,9,9,9), which is no square, still prints readably.
std::string moveText(Move m) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", m.fromRank, m.fromFile, m.toRank, m.toFile);
    return buf;
}

}  // namespace

// Everything comes from one stream of random(), so the order and number of draws define the case:
// adding or removing one changes what follows for the same seed.
DiffCase makeDiffCase(const VariantRules& rules, std::mt19937& random, int depth) {
    DiffCase c;
    GameState& g = c.state;
    initGameState(g, rules, nullptr);
    g.settings.search.tableMb = 1;  // small: made for every case, and often full
    seedRng(g.rng, static_cast<uint32_t>(random()));
    g.promotionHook = randomPromotion;
    const int length = static_cast<int>(random() % 100);
    const int captureBias = static_cast<int>(random() % 4);  // 0: none .. 3: strong, towards sparse endings
    bool white = true;
    for (int half = 0; half < length; ++half) {
        std::vector<Move> moves = legalLooking(g, white);
        // A side without moves ends the game early and stays the side to move.
        if (moves.empty()) break;
        Move m = moves[random() % moves.size()];
        // A bias of b prefers a capture in b of 4 half-moves, so 3 means three quarters of them,
        // provided one exists. A capture is recognised by an occupied target square.
        if (captureBias > 0 && static_cast<int>(random() % 4) < captureBias) {
            std::vector<Move> captures;
            for (const Move& x : moves)
                if (g.position.at(x.toFile, x.toRank) != 0) captures.push_back(x);
            if (!captures.empty()) m = captures[random() % captures.size()];
        }
        const GameState before = g;
        g.humanSide = random() % 2 == 0;  // a human's promotion asks, the computer's is automatic
        g.sideToMove = white;
        applyMove(g, g.position, m, -1);
        // Three times in four the whole state is restored and the game stops; otherwise play
        // continues from the decided position.
        if (decidedWord(g.position.score) && random() % 4 != 0) {
            g = before;  // mostly stop before a king is taken
            break;
        }
        white = !white;
        g.halfMoveCount = wrap16(g.halfMoveCount + 1);
    }
    // Needed just for the random game; the searches get a state without it.
    g.promotionHook = nullptr;
    // One case in four gets a count up to 119 higher than the game played.
    if (random() % 4 == 0) g.halfMoveCount = wrap16(g.halfMoveCount + static_cast<int>(random() % 120));
    // One case in five gives the turn to the side that has just moved.
    c.whiteToMove = random() % 5 == 0 ? !white : white;
    g.sideToMove = c.whiteToMove;
    g.humanSide = !c.whiteToMove;
    g.searchDepth = wrap16(depth);
    const int leftover = static_cast<int>(random() % 3);
    // A third of the cases start at 0, a third at 0 to 11 and a third at 0 to 89.
    g.engine.ply2MoveCount = leftover == 0 ? 0 : wrap16(static_cast<int>(random() % (leftover == 1 ? 12 : 90)));
    // Replaces whatever state the promotion draws left.
    seedRng(g.rng, static_cast<uint32_t>(random()));
    return c;
}

std::string describeCase(const DiffCase& c) {
    const GameState& g = c.state;
    const VariantRules& r = *g.rules;
    const int n = r.boardSide;
    std::string s;
    // Highest rank first, so White's side is at the bottom.
    for (int rank = n; rank >= 1; --rank) {
        s += "  ";
        for (int file = 1; file <= n; ++file) {
            const i16 code = g.position.at(file, rank);
            s += code == 0 ? '.' : letterOf(r, code);
        }
        s += '\n';
    }
    // Same form as the bench placements, such as "Ke1 ke8", so a reported board can be set up
    // again.
    std::string placement;
    for (int file = 1; file <= n; ++file)
        for (int rank = 1; rank <= n; ++rank)
            if (const i16 code = g.position.at(file, rank); code != 0)
                placement += std::string(1, letterOf(r, code)) + squareText(file, rank) + " ";
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "  program %s, %s to move, searchDepth %d, halfMoveCount %d, word %d, ply2MoveCount %d\n"
                  "  kings %s %s, lastBlackMove %s, previousBlackMove %s, rng %016llx\n",
                  r.programName, c.whiteToMove ? "White" : "Black", g.searchDepth, g.halfMoveCount,
                  g.position.score, g.engine.ply2MoveCount,
                  squareText(g.whiteKingSquare.file, g.whiteKingSquare.rank).c_str(),
                  squareText(g.blackKingSquare.file, g.blackKingSquare.rank).c_str(),
                  moveText(g.engine.lastBlackMove).c_str(), moveText(g.engine.previousBlackMove).c_str(),
                  static_cast<unsigned long long>(g.rng.state));
    return s + "  pieces " + placement + "\n" + buf;
}

std::string compareSearches(const DiffCase& c, SearchFunction expected) {
    if (!expected) expected = searchBestMoveReference;
    // Both searches work on copies; the case stays intact for the position check and the report.
    GameState a = c.state, b = c.state;
    std::string diff;
    auto check = [&](const char* what, bool same, const std::string& detail) {
        if (!same) diff += std::string("  ") + what + " differs: " + detail + "\n";
    };
    // twice: the second search (the other side, from the state the first
    // left) reads what the first left behind
    for (int round = 0; round < 2 && diff.empty(); ++round) {
        // A difference in the first round ends the loop, since the second would start from states
        // already apart.
        const bool white = round == 0 ? c.whiteToMove : !c.whiteToMove;
        if (round == 1) {
            // A depth of 4 becomes 2, while 1 stays 1; both copies get the same value.
            a.searchDepth = b.searchDepth = wrap16(a.searchDepth > 2 ? 2 : a.searchDepth);
        }
        // Equal placeholders: if neither search sets a move they still agree, and if just one
        // does, it shows.
        Move ma{9, 9, 9, 9}, mb{9, 9, 9, 9};
        const i16 va = expected(a, white, ma, 0);
        const i16 vb = searchBestMoveFast(b, white, mb, 0);
        const char* tag = round == 0 ? "" : " (second search)";
        check((std::string("score") + tag).c_str(), va == vb,
              "reference " + std::to_string(va) + ", fast " + std::to_string(vb));
        check((std::string("best move") + tag).c_str(), ma == mb,
              "reference " + moveText(ma) + ", fast " + moveText(mb));
        // Comparing with the original too catches both searches changing the board in the same
        // way.
        check((std::string("position") + tag).c_str(), a.position == b.position && a.position == c.state.position,
              "changed by a search");
        check((std::string("random generator") + tag).c_str(), a.rng.state == b.rng.state, "draws differ");
        check((std::string("ply2MoveCount") + tag).c_str(), a.engine.ply2MoveCount == b.engine.ply2MoveCount,
              "reference " + std::to_string(a.engine.ply2MoveCount) + ", fast " +
                  std::to_string(b.engine.ply2MoveCount));
    }
    if (diff.empty()) return diff;
    return "mismatch:\n" + describeCase(c) + diff;
}

DiffResult runSearchDiff(const DiffOptions& o, const std::function<void(int)>& progress) {
    DiffResult result;
    result.positions = o.count;
    std::vector<std::string> reports(static_cast<size_t>(o.count));
    std::atomic<int> next{0}, done{0};
    auto work = [&] {
        // The atomic counter gives each index to one thread, so each report slot has a single
        // writer and needs no lock.
        for (int i = next++; i < o.count; i = next++) {
            // Seeded from the index, not the thread, so case i is the same for any number of jobs.
            std::seed_seq seq{o.seed, static_cast<uint32_t>(i), static_cast<uint32_t>(o.rules->boardSide),
                              static_cast<uint32_t>(o.rules->programName[0])};
            std::mt19937 random(seq);
            // Both ends are included: 1 and 4 give 1 to 4. maxDepth must not be below minDepth, or
            // the divisor reaches zero or wraps.
            int depth = o.minDepth + static_cast<int>(random() % static_cast<unsigned>(o.maxDepth - o.minDepth + 1));
            // With deepEvery 40 and deepMax 6, case 39 gets depth 5, case 79 gets 6 and case 119
            // gets 5 again. The test for 5 also keeps the divisor at 1 or more.
            if (o.deepEvery > 0 && i % o.deepEvery == o.deepEvery - 1 && o.deepMax >= 5)
                depth = 5 + (i / o.deepEvery) % (o.deepMax - 4);
            DiffCase c = makeDiffCase(*o.rules, random, depth);
            c.state.settings.search.threads = o.searchThreads;
            reports[static_cast<size_t>(i)] = compareSearches(c);
            const int d = ++done;
            // Called from the worker threads, possibly at once and with counts out of order, so
            // the callback must cope with both.
            if (progress) progress(d);
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread also works; jobs of 1 or less starts no extra thread.
    for (int j = 1; j < o.jobs; ++j) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    // Read after the joins and in index order, so the reports do not depend on which thread
    // finished first.
    for (std::string& r : reports) {
        if (r.empty()) continue;
        ++result.mismatches;
        result.reports.push_back(std::move(r));
    }
    return result;
}

}  // namespace kivo
