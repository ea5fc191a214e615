#pragma once
// The host's own run loop as the editor window sees it: timers through "clap.timer-support" and
// file descriptors through "clap.posix-fd-support". Main thread only: the host registers,
// unregisters and calls back on it, so nothing here is locked.

#include "framework/clap/abi.h"
#include "framework/clap/ext.h"
#include "framework/platform/run_loop.h"

#include <map>

namespace pv::clap {

class HostRunLoop final : public platform::RunLoop {
public:
    // Either extension may be null; without timer support the loop refuses everything, so
    // the editor runs its frames on a thread of its own.
    void attach(const clap_host* host, const clap_host_timer_support* timers,
                const clap_host_posix_fd_support* fds);
    bool usable() const;

    bool add_fd(int fd, Callback on_ready) override;
    void remove_fd(int fd) override;
    bool add_timer(uint32_t period_ms, Callback on_timer, TimerId* id) override;
    void remove_timer(TimerId id) override;

    // The plug-in side of the two extensions.
    void on_timer(clap_id id);
    void on_fd(int fd);

private:
    const clap_host* host_ = nullptr;
    const clap_host_timer_support* timers_ = nullptr;
    const clap_host_posix_fd_support* fds_ = nullptr;
    std::map<clap_id, Callback> timer_callbacks_;
    std::map<int, Callback> fd_callbacks_;
};

} // namespace pv::clap
