// The fast search's threads: split points (a node whose moves several
// threads search), the pool of open splits, how a thread joins and helps one
// and how the owner shares its node, and the helper threads of one search.
// What a split's threads do with its moves is the node search's
// (search_fast_node.h). Included by the fast search only.
#pragma once
#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/engine/search_fast_context.h"

namespace kivo::fast {

// A node whose moves after the first are searched by several threads: the
// owner and the helpers that join it take the moves one at a time in the
// node's search order. A move that cuts stops the node and everything
// below it (a stopped search's results are never used nor stored).
template <int N>
struct SplitPoint {
    SplitPoint* parent = nullptr;  // the split the owner works under
    void (*work)(Ctx<N>&, SplitPoint&) = nullptr;
    Position position;
    uint64_t hash = 0;
    uint64_t occ[2] = {0, 0};
    // the owner's search: its depth, its table salt, its leaf-edge margin
    // (a helper takes them on: a shallower guess at the root shares nodes too)
    int depth = 0;
    uint64_t salt = 0;
    bool margin = false;
    i16 count = 0;  // the ply-2 count at the node
    int ply = 0, lo = 0, hi = 0;
    const FastMove* moves = nullptr;  // the owner's list
    uint16_t order[MaxMoves];         // the moves left, in search order
    int n = 0;
    std::atomic<int> next{0};
    std::atomic<int> helpers{0};
    std::atomic<bool> stop{false};
    std::atomic<int> best{0};  // written under m
    std::mutex m;
    uint16_t bestMove = NoMove;
    bool cut = false;
};

// The threads of one parallel search: the open split points and how many
// threads are looking for work.
template <int N>
struct Pool {
    std::mutex m;
    std::vector<SplitPoint<N>*> open;
    std::atomic<int> openCount{0};  // open.size(), read without the lock by threads looking for work
    std::atomic<int> idle{0};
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
    c.depth = sp.depth;
    c.salt = sp.salt;
    c.margin = sp.margin;
    c.g.position = sp.position;
    c.hash = sp.hash;
    c.occ[0] = sp.occ[0];
    c.occ[1] = sp.occ[1];
    c.g.engine.ply2MoveCount = sp.count;
    c.split = &sp;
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
    sp.helpers.fetch_sub(1);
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
    c.split = &sp;
    sp.work(c, sp);
    {
        std::lock_guard<std::mutex> lock(pool.m);
        pool.open.erase(std::find(pool.open.begin(), pool.open.end(), &sp));
        pool.openCount.store(static_cast<int>(pool.open.size()), std::memory_order_relaxed);
    }
    while (sp.helpers.load() > 0) {
        if (SplitPoint<N>* below = joinSplit(pool, &sp)) helpAt(c, *below);
        else std::this_thread::yield();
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

// Helper threads for the span of a scope: start(count, f) runs f(0) to
// f(count - 1), each on a thread of its own (as many as the system gives:
// the ones there do the work); end() raises ending() for them and joins
// them, and so does the destructor, however the scope ends.
class HelperThreads {
public:
    HelperThreads() = default;
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    ~HelperThreads() { end(); }

    template <class F>
    void start(int count, F f) {
        try {
            for (int t = 0; t < count; ++t) threads_.emplace_back(f, t);
        } catch (const std::system_error&) {
            // no more threads to be had
        }
    }
    bool ending() const { return ending_.load(); }
    void end() {
        ending_.store(true);
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    std::atomic<bool> ending_{false};
    std::vector<std::thread> threads_;
};

}  // namespace kivo::fast
