#include "src/engine/lane_path.h"

#include <atomic>

#include "src/engine/lanes.h"

// The lane templates are inlined into these entries; see lanes.h.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace pv {

namespace {

void run_wave_sse2(ChainWave& w, float* xl, float* xr, std::uint32_t len) noexcept {
    lanes::run_wave<4>(w, xl, xr, len);
}
void run_detectors_sse2(DetectorLanes& d, const float* mid, std::uint32_t len,
                        const EnvelopeCoeffs& env) noexcept {
    lanes::run_detectors<4>(d, mid, len, env);
}

// AVX2 without FMA: a fused multiply-add rounds once where the per-sample rules round twice.
__attribute__((target("avx2"))) void run_wave_avx2(ChainWave& w, float* xl, float* xr,
                                                   std::uint32_t len) noexcept {
    lanes::run_wave<8>(w, xl, xr, len);
}
__attribute__((target("avx2"))) void run_detectors_avx2(DetectorLanes& d, const float* mid,
                                                        std::uint32_t len,
                                                        const EnvelopeCoeffs& env) noexcept {
    lanes::run_detectors<8>(d, mid, len, env);
}

constexpr LaneKernels SSE2_KERNELS{LanePath::sse2, 4, run_wave_sse2, run_detectors_sse2};
constexpr LaneKernels AVX2_KERNELS{LanePath::avx2, 8, run_wave_avx2, run_detectors_avx2};

const LaneKernels& kernels_of(LanePath path) noexcept {
    return path == LanePath::avx2 ? AVX2_KERNELS : SSE2_KERNELS;
}

// Null until the first use; whoever comes first stores the same answer, so a race is harmless.
std::atomic<const LaneKernels*> active{nullptr};

} // namespace

const char* lane_path_name(LanePath path) noexcept {
    return path == LanePath::avx2 ? "avx2" : "sse2";
}

bool lane_path_supported(LanePath path) noexcept {
    if (path == LanePath::sse2) {
        return true;
    }
    // Checks the operating system's support of the wide registers as well.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

LanePath widest_lane_path() noexcept {
    return lane_path_supported(LanePath::avx2) ? LanePath::avx2 : LanePath::sse2;
}

const LaneKernels& active_lane_kernels() noexcept {
    const LaneKernels* k = active.load(std::memory_order_relaxed);
    if (k == nullptr) {
        k = &kernels_of(widest_lane_path());
        active.store(k, std::memory_order_relaxed);
    }
    return *k;
}

LanePath active_lane_path() noexcept {
    return active_lane_kernels().path;
}

bool use_lane_path(LanePath path) noexcept {
    if (!lane_path_supported(path)) {
        return false;
    }
    active.store(&kernels_of(path), std::memory_order_relaxed);
    return true;
}

} // namespace pv
