#include "src/library_init.h"

#include "framework/log/logger.h"
#include "src/spectrum/analyzer.h"

#include <atomic>

namespace pv {

namespace {
// CLAP hosts may call init more than once; shared state goes with the last matching exit.
std::atomic<int> init_count{0};
} // namespace

bool library_init() {
    init_count.fetch_add(1, std::memory_order_acq_rel);
    return setup_logging();
}

void library_exit() {
    int count = init_count.load(std::memory_order_acquire);
    // An exit without an init (a host that calls deinit twice) must not release anything twice.
    while (count > 0 &&
           !init_count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
    }
    if (count == 1) {
        release_fft_planner();
    }
}

} // namespace pv
