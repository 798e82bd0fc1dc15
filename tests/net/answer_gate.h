// Holds a fake server's answers until the test lets them go: a server that
// is exactly as slow as the test needs, so that no test waits on the clock.
// The server's threads call pass(); the test calls wait_held() to know that
// the request is under way, asserts what the program shows meanwhile, then
// release().
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rr::test {

class AnswerGate {
  public:
    // On a server thread: blocks until release() or close(). True when
    // released, false when the server is stopping.
    bool pass() {
        std::unique_lock lock(m_);
        ++held_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_ || closed_; });
        --held_;
        return !closed_;
    }
    // The held answers go, and so does every later one.
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    // The server stops: every held answer ends.
    void close() {
        std::lock_guard lock(m_);
        closed_ = true;
        cv_.notify_all();
    }
    // Until n answers are held at once (true), or a test's sanity limit has
    // passed (false).
    bool wait_held(int n = 1, std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return held_ >= n; });
    }
    int held() const {
        std::lock_guard lock(m_);
        return held_;
    }
    // Until release() or close(), or at most step: for an answer that sends
    // something while it waits. True once released or closed.
    bool wait_released(std::chrono::milliseconds step) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, step, [&] { return released_ || closed_; });
    }

  private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    int held_ = 0;
    bool released_ = false;
    bool closed_ = false;
};

}  // namespace rr::test
