// The waits between a service's retries, taken at once and recorded: a test
// sees what the program would have waited without waiting for it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "sources/retry.h"

namespace rr::test {

class InstantWaits {
  public:
    InstantWaits() {
        set_source_waiter([this](std::chrono::milliseconds d, const std::atomic<bool>* cancel) {
            std::lock_guard<std::mutex> lock(mu_);
            waits_.push_back(d);
            if (on_wait_) on_wait_();
            return !(cancel && cancel->load());
        });
    }
    ~InstantWaits() { set_source_waiter({}); }
    InstantWaits(const InstantWaits&) = delete;
    InstantWaits& operator=(const InstantWaits&) = delete;

    std::vector<std::chrono::milliseconds> waits() const {
        std::lock_guard<std::mutex> lock(mu_);
        return waits_;
    }
    // Runs during each wait (for instance, the user pressing "Annulla").
    void on_wait(std::function<void()> f) {
        std::lock_guard<std::mutex> lock(mu_);
        on_wait_ = std::move(f);
    }

  private:
    mutable std::mutex mu_;
    std::vector<std::chrono::milliseconds> waits_;
    std::function<void()> on_wait_;
};

}  // namespace rr::test
