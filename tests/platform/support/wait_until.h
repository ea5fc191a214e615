#pragma once
// Waiting for work on a thread that a test does not drive itself (our own run loop, the
// editor's frames on it), whose turns the test cannot count.

#include <chrono>
#include <functional>
#include <thread>

namespace pv::test {

// Checks `done` every millisecond until it holds, for at most `limit`. The limit only ends a
// run that would otherwise hang; it is far beyond what a loaded machine needs.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace pv::test
