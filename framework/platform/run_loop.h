#pragma once
// How an open editor window gets its turns on the host's GUI thread: the host's own run loop
// (CLAP timer-support and posix-fd-support, VST3 Linux IRunLoop), which the wrappers implement
// through this interface, or ThreadRunLoop, a thread of our own, when a host offers neither.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace pv::platform {

class RunLoop {
public:
    using Callback = std::function<void()>;
    using TimerId = uint64_t;

    virtual ~RunLoop() = default;

    // Calls `on_ready` on the loop's thread whenever `fd` is readable. False when refused.
    virtual bool add_fd(int fd, Callback on_ready) = 0;
    // After it returns, the fd's callback does not run again. Never called from that callback.
    virtual void remove_fd(int fd) = 0;
    // Calls `on_timer` every `period_ms` on the loop's thread. False when refused.
    virtual bool add_timer(uint32_t period_ms, Callback on_timer, TimerId* id) = 0;
    // After it returns, the timer's callback does not run again. Never called from that callback.
    virtual void remove_timer(TimerId id) = 0;
};

// A poll loop on a thread of its own. Callbacks run with an internal lock held, so removing a
// registration from another thread waits for a callback in progress to finish.
class ThreadRunLoop final : public RunLoop {
public:
    ThreadRunLoop();
    ~ThreadRunLoop() override; // stops and joins the thread
    ThreadRunLoop(const ThreadRunLoop&) = delete;
    ThreadRunLoop& operator=(const ThreadRunLoop&) = delete;

    bool add_fd(int fd, Callback on_ready) override;
    void remove_fd(int fd) override;
    bool add_timer(uint32_t period_ms, Callback on_timer, TimerId* id) override;
    void remove_timer(TimerId id) override;

    bool running() const { return thread_.joinable(); }
    std::thread::id thread_id() const { return thread_.get_id(); }

private:
    struct Timer {
        uint32_t period_ms;
        Callback callback;
        int64_t due_ms;
    };
    void run();
    void wake();

    mutable std::mutex mutex_;
    std::map<int, Callback> fds_;
    std::map<TimerId, Timer> timers_;
    TimerId next_timer_ = 1;
    bool stop_ = false;
    int wake_fd_ = -1;
    std::thread thread_;
};

} // namespace pv::platform
