#pragma once
// The vector width the chain and the detectors run at, chosen once for this processor: the
// widest it has, with SSE2 (every x86-64 processor) as the fallback. Every path gives the same
// bits; they differ only in speed.

#include <cstdint>
#include <span>

namespace pv {

struct ChainWave;
struct DetectorLanes;
struct EnvelopeCoeffs;

enum class LanePath : std::uint8_t {
    sse2, // 4 float lanes
    avx2, // 8 float lanes
};

inline constexpr LanePath ALL_LANE_PATHS[] = {LanePath::sse2, LanePath::avx2};

const char* lane_path_name(LanePath path) noexcept;
// Whether this processor (and its operating system) runs the path.
bool lane_path_supported(LanePath path) noexcept;
// The widest supported path: what the engine runs unless told otherwise.
LanePath widest_lane_path() noexcept;
// The path in use. The first call chooses the widest; no lock, no allocation, so the audio
// thread may be the first.
LanePath active_lane_path() noexcept;
// For tests and benchmarks: runs `path` from the next block on, in every instance of this
// process. Answers false, changing nothing, when this processor cannot run it.
bool use_lane_path(LanePath path) noexcept;

// The lane code of one width.
struct LaneKernels {
    LanePath path;
    int width; // float lanes
    void (*run_wave)(ChainWave& wave, float* xl, float* xr, std::uint32_t len) noexcept;
    void (*run_detectors)(DetectorLanes& d, const float* mid, std::uint32_t len,
                          const EnvelopeCoeffs& env) noexcept;
};

const LaneKernels& active_lane_kernels() noexcept;

} // namespace pv
