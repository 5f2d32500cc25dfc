// The engine's answers: whole lines, each written and flushed at once, from
// the command loop and from the search thread alike.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kivo::protocol {

class Output {
public:
    // write gets each line with its line end and returns false once the
    // other side is gone.
    explicit Output(std::function<bool(std::string_view)> write) : write_(std::move(write)) {}
    void line(std::string_view text) {
        std::lock_guard<std::mutex> lock(m_);
        if (closed_) return;
        std::string s(text);
        s.push_back('\n');
        if (!write_(s)) closed_ = true;
    }
    bool closed() {
        std::lock_guard<std::mutex> lock(m_);
        return closed_;
    }

private:
    std::function<bool(std::string_view)> write_;
    std::mutex m_;
    bool closed_ = false;
};

}  // namespace kivo::protocol
