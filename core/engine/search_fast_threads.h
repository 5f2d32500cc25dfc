// The fast search's threads: split points (a node whose moves several
// threads search), the pool of open splits, how a thread joins and helps one
// and how the owner shares its node, and the helper threads kept between
// searches.
// What a split's threads do with its moves is the node search's
// (search_fast_node.h). Included by the fast search only.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/engine/helper_threads.h"
#include "core/engine/search_fast_context.h"

namespace kivo::fast {

// A node whose moves after the first are searched by several threads: the
// owner and the helpers that join it take the moves one at a time in the
// node's search order. A move that cuts stops the node and everything
// below it (a stopped search's results are never used nor stored). The
// node's best so far bounds every node below it (see narrowWindow). What
// every thread reads at each node (stop, best) lies on lines of its own,
// away from what the threads write as they take moves.
template <int N>
struct SplitPoint {
    SplitPoint* parent = nullptr;       // the split the owner works under
    SplitPoint* boundParent = nullptr;  // the split whose bounds the owner's node had, if any
    void (*work)(Ctx<N>&, SplitPoint&) = nullptr;
    Position position;
    uint64_t hash = 0;
    uint64_t occ[2] = {0, 0};
    // the owner's search: its depth, its table salt, its leaf-edge margin
    // (a helper takes them on: a shallower guess at the root shares nodes too)
    int depth = 0;
    uint64_t salt = 0;
    bool margin = false;
    bool white = false;  // the side to move at the node
    int shift = 0;       // the owner's Ctx::shift at the node
    i16 count = 0;       // the ply-2 count at the node
    int ply = 0, lo = 0, hi = 0;
    const FastMove* moves = nullptr;  // the owner's list
    // the owner's killers below the node when it split: a helper orders its
    // moves with them (its own come from another part of the tree)
    uint16_t killers[MaxPly + 2][2];
    int8_t* marks = nullptr;          // a shared count's answers (see sharePly1Tests)
    // and the first move known to keep the king there, to pass a won one
    std::atomic<int> firstKeeps{MaxMoves}, firstPasses{MaxMoves};
    uint16_t order[MaxMoves];         // the moves left, in search order
    int n = 0;
    alignas(64) std::atomic<bool> stop{false};
    alignas(64) std::atomic<int> best{0};  // written under m; only ever improves
    std::mutex m;
    uint16_t bestMove = NoMove;
    bool cut = false;
    int cutAt = 0;  // the bound the first cut proved
    alignas(64) std::atomic<int> next{0};
    std::atomic<int> helpers{0};
};

// Lowers a to v unless it is there already.
inline void lowerTo(std::atomic<int>& a, int v) {
    int now = a.load(std::memory_order_relaxed);
    while (v < now && !a.compare_exchange_weak(now, v)) {}
}

// Narrows the window (lo, hi) of a node below split s, whose values lie
// shift - s->shift above the split's (the pawn captures' adjustments on the
// way down), by the best of s and of every split above it whose bounds it
// has: a White split's best is a lower bound of every node below it that
// matters to it (a Black split's an upper one). False when nothing is left
// of the window: the node matters to none of them.
//
// Why the narrowed windows keep every decision: a split's best only ever
// improves, and a node re-reads the bounds after each child returns and
// before it keeps or returns anything. A child's result r, with L and H the
// bounds it read last, says V <= L when r <= L, V >= H when r >= H and is
// V otherwise; the parent's later bounds L' >= L and H' <= H keep that true
// (L < r <= L' means r = V <= L'). So each node judges its children by the
// window as it stands when they return, and a result on the near side of a
// bound is stored in the table as the bound it is. A node whose window is
// empty returns at once and keeps nothing: a node above it has passed the
// bound of a split, and judges its result whatever it is. Nodes that must
// search in the generation order, and the tests at the 16-bit edge, search
// without the bounds (Ctx::bounds cleared); their results are as valid.
template <int N>
inline bool narrowWindow(const SplitPoint<N>* s, int shift, int& lo, int& hi) {
    for (; s; s = s->boundParent) {
        const int v = s->best.load(std::memory_order_relaxed) + (shift - s->shift);
        if (s->white) lo = std::max(lo, v);
        else hi = std::min(hi, v);
    }
    return lo < hi;
}

// A context's window narrowed by the bounds it has (unchanged without).
template <int N>
[[gnu::always_inline]] inline bool narrowWindow(const Ctx<N>& c, int& lo, int& hi) {
    return !c.bounds || narrowWindow(c.bounds, c.shift, lo, hi);
}

// The bounds cleared for the span of a scope.
template <int N>
struct WithoutBounds {
    Ctx<N>& c;
    SplitPoint<N>* const kept;
    explicit WithoutBounds(Ctx<N>& ctx) : c(ctx), kept(ctx.bounds) { c.bounds = nullptr; }
    ~WithoutBounds() { c.bounds = kept; }
    WithoutBounds(const WithoutBounds&) = delete;
    WithoutBounds& operator=(const WithoutBounds&) = delete;
};

// A pause in a spin loop (the core's other thread, or the bus, gets on).
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The threads of one parallel search: the open split points, how many
// threads are looking for work, and where they wait for it. Each part lies
// on lines of its own: the busy threads read `idle` at every node that may
// split, while the idle ones take the lock and count the events.
template <int N>
struct Pool {
    alignas(64) std::mutex m;
    std::vector<SplitPoint<N>*> open;
    alignas(64) std::atomic<int> openCount{0};  // open.size(), read without the lock by threads looking for work
    alignas(64) std::atomic<int> idle{0};
    // Raised by everything a waiting thread may wait for: a split opened,
    // a split's last helper gone, the root's moves open or done, the end.
    alignas(64) std::atomic<uint64_t> events{0};
    std::atomic<int> sleepers{0};
    std::atomic<bool> closing{false};  // the search is over: the helpers leave
    alignas(64) std::mutex sleepLock;
    std::condition_variable wake;

    void signal() {
        events.fetch_add(1);
        if (sleepers.load() > 0) {
            { std::lock_guard<std::mutex> lock(sleepLock); }
            wake.notify_all();
        }
    }
    void close() {
        closing.store(true);
        signal();
    }
};

// How a thread with nothing to do waits for the pool's next event: it spins
// a while (in the thick of a search work comes within microseconds), then
// yields a while, then sleeps until signalled. A split found with no moves
// left never has any again, so the open splits are looked over only when
// something happened since they last were.
template <int N>
class Waiting {
public:
    explicit Waiting(Pool<N>& pool) : pool_(pool) {}
    // A new look for work: the events from here on are new to it.
    void look() { seen_ = pool_.events.load(); }
    // Whether the splits are worth looking over at this look (they are
    // taken as looked over).
    bool splitsNews() {
        if (seen_ == looked_) return false;
        looked_ = seen_;
        return true;
    }
    bool changed() const { return pool_.events.load(std::memory_order_relaxed) != seen_; }
    // Waits a while unless something happened since the last look.
    void wait() {
        if (rounds_ < SpinRounds) {
            ++rounds_;
            for (int k = 0; k < PausesARound && !changed(); ++k) spinPause();
            return;
        }
        if (rounds_ < SpinRounds + YieldRounds) {  // (on a busy machine the others run meanwhile)
            ++rounds_;
            std::this_thread::yield();
            return;
        }
        std::unique_lock<std::mutex> lock(pool_.sleepLock);
        pool_.sleepers.fetch_add(1);
        // (a missed signal only costs the timeout: nothing waits on it alone)
        if (pool_.events.load() == seen_ && !pool_.closing.load())
            pool_.wake.wait_for(lock, std::chrono::milliseconds(1));
        pool_.sleepers.fetch_sub(1);
    }
    // Work found and done: the next wait spins first again, and the splits
    // are looked over again.
    void reset() {
        rounds_ = 0;
        looked_ = ~uint64_t{0};
    }

private:
    static constexpr int SpinRounds = 64, PausesARound = 64, YieldRounds = 256;
    Pool<N>& pool_;
    uint64_t seen_ = 0;               // the events at the last look
    uint64_t looked_ = ~uint64_t{0};  // the events when the splits were last looked over
    int rounds_ = 0;
};

// Whether the split or one it works under has been stopped.
template <int N>
inline bool stopped(const SplitPoint<N>* s) {
    for (; s; s = s->parent)
        if (s->stop.load(std::memory_order_relaxed)) return true;
    return false;
}

// Whether split s works under split top.
template <int N>
bool under(const SplitPoint<N>* s, const SplitPoint<N>* top) {
    for (s = s->parent; s; s = s->parent)
        if (s == top) return true;
    return false;
}

// An open split with moves left (under `within` when given), joined; the
// split nearest the root first.
template <int N>
SplitPoint<N>* joinSplit(Pool<N>& pool, const SplitPoint<N>* within) {
    if (pool.openCount.load(std::memory_order_relaxed) == 0) return nullptr;
    std::lock_guard<std::mutex> lock(pool.m);
    SplitPoint<N>* pick = nullptr;
    for (SplitPoint<N>* s : pool.open) {
        if (s->next.load(std::memory_order_relaxed) >= s->n || stopped(s)) continue;
        if (within && !under(s, within)) continue;
        if (!pick || s->ply < pick->ply) pick = s;
    }
    if (pick) pick->helpers.fetch_add(1);
    return pick;
}

// Searches moves of a joined split, then leaves it; the thread's own
// position and split are kept.
template <int N>
void helpAt(Ctx<N>& c, SplitPoint<N>& sp) {
    const Position position = c.g.position;
    const uint64_t hash = c.hash, occ[2] = {c.occ[0], c.occ[1]};
    const i16 count = c.g.engine.ply2MoveCount;
    const int depth = c.depth;
    const uint64_t salt = c.salt;
    const bool margin = c.margin;
    SplitPoint<N>* split = c.split;
    SplitPoint<N>* bounds = c.bounds;
    const int shift = c.shift;
    c.depth = sp.depth;
    c.salt = sp.salt;
    c.margin = sp.margin;
    c.g.position = sp.position;
    c.hash = sp.hash;
    c.occ[0] = sp.occ[0];
    c.occ[1] = sp.occ[1];
    c.g.engine.ply2MoveCount = sp.count;
    c.split = &sp;
    c.bounds = &sp;
    c.shift = sp.shift;
    std::memcpy(c.killers[sp.ply + 1], sp.killers[sp.ply + 1], sizeof c.killers[0] * (MaxPly + 1 - sp.ply));
    sp.work(c, sp);
    c.g.position = position;
    c.hash = hash;
    c.occ[0] = occ[0];
    c.occ[1] = occ[1];
    c.g.engine.ply2MoveCount = count;
    c.depth = depth;
    c.salt = salt;
    c.margin = margin;
    c.split = split;
    c.bounds = bounds;
    c.shift = shift;
    Pool<N>& pool = *c.pool;
    if (sp.helpers.fetch_sub(1) == 1) pool.signal();  // the owner may wait for it (sp may be gone now)
}

// The owner's part: opens the split, searches with the helpers, closes it
// and, until the last helper has left, helps the splits below it.
template <int N>
void shareNode(Ctx<N>& c, SplitPoint<N>& sp) {
    Pool<N>& pool = *c.pool;
    {
        std::lock_guard<std::mutex> lock(pool.m);
        pool.open.push_back(&sp);
        pool.openCount.store(static_cast<int>(pool.open.size()), std::memory_order_relaxed);
    }
    pool.signal();
    c.split = &sp;
    c.bounds = &sp;
    sp.work(c, sp);
    c.bounds = sp.boundParent;
    {
        std::lock_guard<std::mutex> lock(pool.m);
        pool.open.erase(std::find(pool.open.begin(), pool.open.end(), &sp));
        pool.openCount.store(static_cast<int>(pool.open.size()), std::memory_order_relaxed);
    }
    Waiting<N> waiting(pool);
    while (sp.helpers.load() > 0) {
        waiting.look();
        if (waiting.splitsNews()) {
            if (SplitPoint<N>* below = joinSplit(pool, &sp)) {
                helpAt(c, *below);
                waiting.reset();
                continue;
            }
        }
        waiting.wait();
    }
    c.split = sp.parent;
}

// A thread's place in the pool's count of threads looking for work.
template <int N>
struct IdleMark {
    Pool<N>& pool;
    bool idle = false;
    void set(bool now) {
        if (now != idle) pool.idle.fetch_add(now ? 1 : -1);
        idle = now;
    }
};

}  // namespace kivo::fast
