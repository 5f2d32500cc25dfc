// Helper threads kept between the searches that use them (the fast
// search's and KIVOPOS's parallel roots): started once, parked on a
// condition variable, ended with the program.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kivo {

// The helper threads, started once and kept between searches: a crew of
// threads parked on a condition variable runs one task at a time, f(0) to
// f(count - 1) each on a thread of its own (as many as the system gives:
// the ones there do the work). Searches running at the same time (a tool
// searching on several threads of its own) each take a crew of their own;
// the crews end with the program.
class HelperCrew {
public:
    HelperCrew() = default;
    HelperCrew(const HelperCrew&) = delete;
    HelperCrew& operator=(const HelperCrew&) = delete;

    // Wakes count threads (starting the ones missing) for the task; returns
    // at once.
    void run(int count, std::function<void(int)> f) {
        while (static_cast<int>(threads_.size()) < count) {
            try {
                const int t = static_cast<int>(threads_.size());
                threads_.emplace_back([this, t] { loop(t); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            task_ = std::move(f);
            ending_.store(false);
            wanted_ = std::min(count, static_cast<int>(threads_.size()));
            running_ = wanted_;
            ++round_;
        }
        wake_.notify_all();
    }
    // Raised by finish(): the task's threads leave it.
    bool ending() const { return ending_.load(); }
    // Raises ending() and waits until every thread of the task has left it.
    void finish() {
        ending_.store(true);
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return running_ == 0; });
        task_ = nullptr;
    }
    // Ends the threads: joined when idle, else (a search still running as
    // the program ends) left to the end of the process.
    void close(bool idle) {
        {
            std::lock_guard<std::mutex> lock(m_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) {
            if (!t.joinable()) continue;
            if (idle) t.join();
            else t.detach();
        }
    }

private:
    void loop(int t) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return closing_ || (round_ != seen && t < wanted_); });
            if (closing_) return;
            seen = round_;
            lock.unlock();
            task_(t);
            lock.lock();
            if (--running_ == 0) done_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    std::function<void(int)> task_;
    std::atomic<bool> ending_{false};
    uint64_t round_ = 0;  // raised by every task
    int wanted_ = 0;      // threads 0 .. wanted_ - 1 run the task
    int running_ = 0;     // of them, the ones still in it
    bool closing_ = false;
};

// The program's crews: a search takes a free one (or a new one) and gives it
// back at its end; at exit every crew's threads end.
class HelperCrews {
public:
    static HelperCrews& all() {
        static HelperCrews crews;
        return crews;
    }
    HelperCrew* take() {
        std::lock_guard<std::mutex> lock(m_);
        if (free_.empty()) {
            crews_.push_back(std::make_unique<HelperCrew>());
            return crews_.back().get();
        }
        HelperCrew* crew = free_.back();
        free_.pop_back();
        return crew;
    }
    void give(HelperCrew* crew) {
        std::lock_guard<std::mutex> lock(m_);
        free_.push_back(crew);
    }
    ~HelperCrews() {
        std::lock_guard<std::mutex> lock(m_);
        for (auto& crew : crews_) {
            const bool idle = std::find(free_.begin(), free_.end(), crew.get()) != free_.end();
            crew->close(idle);
            if (!idle) crew.release();  // its threads still use it
        }
    }

private:
    HelperCrews() = default;
    std::mutex m_;
    std::vector<std::unique_ptr<HelperCrew>> crews_;
    std::vector<HelperCrew*> free_;
};

// Helper threads for the span of a scope: start(count, f) runs f(0) to
// f(count - 1) on the threads of a crew taken for the scope; end() raises
// ending() for them and waits until they have left f, and so does the
// destructor, however the scope ends; the crew then parks for the next.
class HelperThreads {
public:
    HelperThreads() = default;
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    ~HelperThreads() { end(); }

    template <class F>
    void start(int count, F f) {
        if (count <= 0) return;
        crew_ = HelperCrews::all().take();
        crew_->run(count, std::function<void(int)>(std::move(f)));
    }
    bool ending() const { return crew_ && crew_->ending(); }
    void end() {
        if (!crew_) return;
        crew_->finish();
        HelperCrews::all().give(crew_);
        crew_ = nullptr;
    }

private:
    HelperCrew* crew_ = nullptr;
};

}  // namespace kivo
