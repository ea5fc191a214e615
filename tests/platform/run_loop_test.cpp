// Our own run loop, the fallback for hosts without one: callbacks on its thread, and a removal
// that waits for a callback in progress so that nothing runs after it.
#include "framework/platform/run_loop.h"
#include "tests/platform/support/wait_until.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace pv::test {
namespace {

using namespace std::chrono_literals;

TEST(ThreadRunLoop, RunsFdAndTimerCallbacksOnItsThread) {
    platform::ThreadRunLoop loop;
    ASSERT_TRUE(loop.running());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::atomic<int> reads{0};
    std::atomic<bool> on_loop_thread{true};
    ASSERT_TRUE(loop.add_fd(fds[0], [&] {
        char c;
        if (read(fds[0], &c, 1) == 1)
            ++reads;
        if (std::this_thread::get_id() != loop.thread_id())
            on_loop_thread = false;
    }));
    std::atomic<int> ticks{0};
    platform::RunLoop::TimerId id = 0;
    ASSERT_TRUE(loop.add_timer(
        2, [&] { ++ticks; }, &id));
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    EXPECT_TRUE(wait_until([&] { return reads == 2 && ticks >= 3; }));
    EXPECT_TRUE(on_loop_thread);
    // Refusals.
    EXPECT_FALSE(loop.add_fd(-1, [] {}));
    EXPECT_FALSE(loop.add_timer(
        0, [] {}, &id));
    EXPECT_FALSE(loop.add_timer(5, nullptr, &id));
    loop.remove_fd(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

TEST(ThreadRunLoop, NoCallbackRunsAfterItsRemovalReturns) {
    platform::ThreadRunLoop loop;
    for (int round = 0; round < 50; ++round) {
        std::atomic<bool> removed{false};
        std::atomic<bool> late{false};
        std::atomic<int> calls{0};
        platform::RunLoop::TimerId id = 0;
        ASSERT_TRUE(loop.add_timer(
            1,
            [&] {
                ++calls;
                std::this_thread::sleep_for(200us); // widen the window for a race
                // Checked last: a call still running when remove_timer returns is as late as
                // one that starts after it.
                if (removed)
                    late = true;
            },
            &id));
        ASSERT_TRUE(wait_until([&] { return calls > 0; }));
        loop.remove_timer(id);
        removed = true;
        std::this_thread::sleep_for(3ms);
        ASSERT_FALSE(late) << "round " << round;
    }
}

} // namespace
} // namespace pv::test
