/*
 * Runs fd and timer callbacks from a single poll loop on its own thread. Other threads change the
 * maps under mutex_; an addition also writes to an eventfd, which ends the current poll so that
 * the list is rebuilt. run gathers descriptors and the nearest due time under the lock, sleeps
 * without it, and takes it again to dispatch. The mutex is not recursive, so a callback must not
 * add or remove registrations on its own loop.
 */
#include "framework/platform/run_loop.h"

#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace pv::platform {

namespace {
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ThreadRunLoop::ThreadRunLoop() {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without an eventfd no thread starts; running() then stays false and add_fd and add_timer
    // refuse.
    if (wake_fd_ >= 0)
        thread_ = std::thread([this] { run(); });
}

ThreadRunLoop::~ThreadRunLoop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The wake ends a poll that may have no timeout. Only after the join may the eventfd be
    // closed, since the loop still polls it until then.
    wake();
    if (thread_.joinable())
        thread_.join();
    if (wake_fd_ >= 0)
        close(wake_fd_);
}

void ThreadRunLoop::wake() {
    if (wake_fd_ < 0)
        return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool ThreadRunLoop::add_fd(int fd, Callback on_ready) {
    if (fd < 0 || !on_ready || !running())
        return false;
    {
        std::lock_guard lock(mutex_);
        // Adding an fd again replaces its callback.
        fds_[fd] = std::move(on_ready);
    }
    wake();
    return true;
}

void ThreadRunLoop::remove_fd(int fd) {
    std::lock_guard lock(mutex_);
    // No wake is needed: run looks each fd up again after poll and finds nothing for this one.
    fds_.erase(fd);
}

bool ThreadRunLoop::add_timer(uint32_t period_ms, Callback on_timer, TimerId* id) {
    if (period_ms == 0 || !on_timer || !running())
        return false;
    TimerId assigned;
    {
        std::lock_guard lock(mutex_);
        assigned = next_timer_++;
        timers_[assigned] = Timer{period_ms, std::move(on_timer), now_ms() + period_ms};
    }
    if (id)
        *id = assigned;
    wake();
    return true;
}

void ThreadRunLoop::remove_timer(TimerId id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

void ThreadRunLoop::run() {
    std::vector<pollfd> polled;
    for (;;) {
        // Stays -1, an endless wait, when there are no timers.
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
            polled.assign(1, pollfd{wake_fd_, POLLIN, 0});
            for (const auto& [fd, cb] : fds_)
                polled.push_back(pollfd{fd, POLLIN, 0});
            const int64_t now = now_ms();
            for (const auto& [id, t] : timers_) {
                // Overdue timers count as 0, because a negative timeout would mean waiting
                // forever. At now 1000, due times 1016 and 990 give waits 16 and 0, so poll
                // returns at once.
                const int64_t wait = t.due_ms > now ? t.due_ms - now : 0;
                if (timeout < 0 || wait < timeout)
                    timeout = static_cast<int>(wait);
            }
        }
        const int n = poll(polled.data(), polled.size(), timeout);
        if (n < 0)
            continue; // EINTR
        std::lock_guard lock(mutex_);
        if (stop_)
            return;
        if (polled[0].revents & POLLIN) {
            // Reading resets the eventfd counter; otherwise each later poll would return
            // immediately.
            uint64_t count;
            [[maybe_unused]] ssize_t r = read(wake_fd_, &count, sizeof count);
        }
        for (size_t i = 1; i < polled.size(); ++i) {
            // poll reports hang-ups and errors unasked; the callback runs for them too.
            if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            auto it = fds_.find(polled[i].fd);
            if (it != fds_.end())
                it->second();
        }
        const int64_t now = now_ms();
        for (auto& [id, t] : timers_) {
            // With period 16, due 1000 and now 1050, the timer fires once and is next due at 1066.
            if (t.due_ms > now)
                continue;
            // Late timers skip the missed periods rather than firing in a burst.
            t.due_ms = now + t.period_ms;
            t.callback();
        }
    }
}

} // namespace pv::platform
