/*
 * Maps the host's timer and descriptor extensions onto the run loop interface that the editor
 * uses. Registration goes to the host first and the callback is stored under the host's timer id
 * or the descriptor; when the host calls back, that key finds the callback again. attach has to
 * run before the loop accepts anything.
 */
#include "framework/clap/run_loop.h"

namespace pv::clap {

void HostRunLoop::attach(const clap_host* host, const clap_host_timer_support* timers,
                         const clap_host_posix_fd_support* fds) {
    host_ = host;
    // An extension with a missing function counts as absent, so later code tests just the one
    // pointer.
    timers_ = timers != nullptr && timers->register_timer != nullptr &&
                      timers->unregister_timer != nullptr
                  ? timers
                  : nullptr;
    fds_ = fds != nullptr && fds->register_fd != nullptr && fds->unregister_fd != nullptr ? fds
                                                                                          : nullptr;
}

bool HostRunLoop::usable() const {
    return timers_ != nullptr;
}

bool HostRunLoop::add_fd(int fd, Callback on_ready) {
    // Without timers the editor brings its own loop, which also watches the descriptor.
    if (fds_ == nullptr || timers_ == nullptr ||
        !fds_->register_fd(host_, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR)) {
        return false;
    }
    fd_callbacks_[fd] = std::move(on_ready);
    return true;
}

void HostRunLoop::remove_fd(int fd) {
    // Erasing first makes a second removal harmless. An entry exists only after add_fd succeeded,
    // so fds_ is set here.
    if (fd_callbacks_.erase(fd) > 0) {
        fds_->unregister_fd(host_, fd);
    }
}

bool HostRunLoop::add_timer(uint32_t period_ms, Callback on_timer, TimerId* id) {
    clap_id timer = CLAP_INVALID_ID;
    if (timers_ == nullptr || id == nullptr || !timers_->register_timer(host_, period_ms, &timer)) {
        return false;
    }
    timer_callbacks_[timer] = std::move(on_timer);
    *id = timer;
    return true;
}

void HostRunLoop::remove_timer(TimerId id) {
    const auto timer = static_cast<clap_id>(id);
    if (timer_callbacks_.erase(timer) > 0) {
        timers_->unregister_timer(host_, timer);
    }
}

// A callback never removes its own registration, but it may add or remove others: run a copy.
void HostRunLoop::on_timer(clap_id id) {
    const auto it = timer_callbacks_.find(id);
    // A call for an id that is no longer registered is ignored.
    if (it != timer_callbacks_.end()) {
        Callback callback = it->second;
        callback();
    }
}

void HostRunLoop::on_fd(int fd) {
    const auto it = fd_callbacks_.find(fd);
    if (it != fd_callbacks_.end()) {
        // Copied for the same reason as in on_timer.
        Callback callback = it->second;
        callback();
    }
}

} // namespace pv::clap
