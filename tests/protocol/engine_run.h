// An engine mode run in the test's own process: lines in, the answers kept
// as they come (from the command loop and the search thread).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "core/protocol/engine_mode.h"
#include "core/protocol/line_reader.h"

namespace kivo::protocol::test {

class EngineRun {
public:
    explicit EngineRun(const VariantRules& rules)
        : out_([this](std::string_view text) {
              std::lock_guard<std::mutex> lock(m_);
              lines_.emplace_back(text.substr(0, text.size() - 1));
              cv_.notify_all();
              return true;
          }),
          engine_(rules, out_) {}
    ~EngineRun() { engine_.finish(); }

    // Feeds text as the input would bring it (several lines at once, or a
    // piece of one); false once the engine has ended.
    bool send(std::string_view text) {
        splitter_.feed(text, [&](std::string_view line, bool tooLong) {
            if (going_) going_ = engine_.handle(line, tooLong);
        });
        return going_;
    }
    // Waits for the next line (after those already taken) that matches the
    // pattern and returns it; every line passed over is taken too. A line
    // that never comes fails the test after 15 s: an engine that hangs.
    std::string expect(const std::string& pattern) {
        const std::regex re(pattern);
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            for (; taken_ < lines_.size(); ++taken_) {
                if (std::regex_search(lines_[taken_], re)) return lines_[taken_++];
            }
            if (!cv_.wait_for(lock, std::chrono::seconds(15), [&] { return taken_ < lines_.size(); })) {
                ADD_FAILURE() << "no line matching " << pattern << " came";
                return "";
            }
        }
    }
    // The lines not yet taken, taken now, once every command sent before
    // has been answered (the isready round trip of UCI).
    std::vector<std::string> drainUci() {
        size_t from;
        {
            std::lock_guard<std::mutex> lock(m_);
            from = taken_;
        }
        send("isready\n");
        expect("^readyok$");
        std::lock_guard<std::mutex> lock(m_);
        return std::vector<std::string>(lines_.begin() + static_cast<long>(from),
                                        lines_.begin() + static_cast<long>(taken_) - 1);
    }
    void markTaken() {
        std::lock_guard<std::mutex> lock(m_);
        taken_ = lines_.size();
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }
    EngineMode& engine() { return engine_; }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    size_t taken_ = 0;
    Output out_;
    EngineMode engine_;
    LineSplitter splitter_;
    bool going_ = true;
};

}  // namespace kivo::protocol::test
