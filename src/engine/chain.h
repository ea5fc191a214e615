#pragma once
// The bands in series and their detectors over the samples between two control points, computed
// in packed lanes with the very operations, in the very order, of process_band_sample and
// update_band_detector, so the results are the same to the bit whatever vector width runs them.

#include <cstdint>

#include "src/engine/band.h"

namespace pv {

struct LaneKernels;

// What a band's discrete parameters say from one control point to the next.
struct BandPlan {
    BandDsp* band = nullptr;
    std::uint32_t mode = 0; // 0 Stereo, 1 Mid, 2 Side
    bool cascade = false;
    bool level_on = false;
    bool transient_on = false;
};

inline constexpr std::uint32_t MAX_STRETCH = 32;

// The chain as a wavefront of stages: at step t stage j filters sample t - j, so the stages of a
// step are independent and run side by side, two lanes each (left and right, or mid and side).
// A Mid or Side band splits its input into mid and side before its first stage and joins them
// after its last; the lane its mode leaves alone passes its input through. Each stage computes
// every sample exactly as process_sample does; the wave fills and drains within the samples it
// is given (one stretch, or several in a row), so nothing is delayed. Its packed copy of the
// sections is kept from one stretch to the next (the design only reads and writes coefficients,
// never the states); a band redesigned in between joins the run as a WaveDesign.
inline constexpr int MAX_WAVE_STAGES = 16; // eight bands with second stages
inline constexpr int MAX_WAVE_LANES = 2 * MAX_WAVE_STAGES;

// Field order of ChainWave::c.
enum WaveField : int { W_B0, W_B1, W_B2, W_A1, W_A2, W_D0, W_D1, W_D2, W_D3, W_D4, W_FIELDS };

// A design that some lanes take part way through a run: each stage takes it at its own step,
// when the stage reaches sample `at`, so a run goes on through control points without draining.
struct WaveDesign {
    alignas(32) float c[W_FIELDS][MAX_WAVE_LANES];
    alignas(32) std::int32_t ramp[MAX_WAVE_LANES];
    alignas(32) std::int32_t take[MAX_WAVE_LANES]; // -1: the lane takes it; other fields are unset
    std::int32_t at;
};
inline constexpr int MAX_WAVE_DESIGNS = 16;

struct ChainWave {
    // Lanes in the order of the kernels' width (see lane_of): groups of `width` lanes, stage j
    // in group j % groups. Lanes that carry no section run on zeros and are never stored.
    alignas(32) float c[W_FIELDS][MAX_WAVE_LANES]; // b0 b1 b2 a1 a2, then their steps
    alignas(32) float s1[MAX_WAVE_LANES];
    alignas(32) float s2[MAX_WAVE_LANES];
    alignas(32) std::int32_t ramp[MAX_WAVE_LANES];
    alignas(32) std::int32_t split[MAX_WAVE_LANES]; // -1: mid and side are formed before
    alignas(32) std::int32_t pass[MAX_WAVE_LANES];  // -1: the input passes, the mode skips it
    alignas(32) std::int32_t join[MAX_WAVE_LANES];  // -1: mid and side are joined after
    BiquadSection* section[MAX_WAVE_LANES];
    const BandDsp* owner[MAX_WAVE_LANES];
    // Designs due within the next run, in the order of their samples.
    WaveDesign design[MAX_WAVE_DESIGNS];
    int designs = 0;
    const LaneKernels* kernels = nullptr;
    int stages = 0;
    int groups = 0;
    bool ramping = false;
    bool mid_side = false;
};

// Packs the listed bands (at least one) for the active lane path.
void pack_chain_wave(ChainWave& wave, const BandPlan* plans, int count) noexcept;
// Packs the sections' coefficients, steps, states and ramps again into the lanes of the last
// pack, for the same bands in the same modes: what pack_chain_wave would give them.
void reload_chain_wave(ChainWave& wave) noexcept;
// The redesigned bands (bit j: bands[j]) take their sections' new designs: at once when no
// sample waits (`at` 0), else from sample `at` of the next run on (fewer than MAX_WAVE_DESIGNS
// designs wait).
void redesign_chain_wave(ChainWave& wave, const BandDsp* bands, std::uint32_t redesigned,
                         std::uint32_t at) noexcept;
// Steps the ramps of the wave's sections over `len` samples as running them would: a design
// reads the coefficients in use, and the samples of a pending run have not run yet.
void advance_chain_wave_ramps(const ChainWave& wave, std::uint32_t len) noexcept;
// Filters the samples in place; answers whether a ramp ran (the packed coefficients moved).
bool run_chain_wave(ChainWave& wave, float* xl, float* xr, std::uint32_t len) noexcept;
// Writes states, coefficients and ramps back into the sections.
void store_chain_wave(const ChainWave& wave) noexcept;
// Writes the states only: after a stretch without a ramp the sections' coefficients are current
// (and a redesign since may have changed them).
void store_chain_wave_states(const ChainWave& wave) noexcept;

// Up to eight detectors side by side. Unused lanes run on zeros and are never stored.
struct DetectorLanes {
    alignas(32) float b0[8], b1[8], b2[8], a1[8], a2[8], s1[8], s2[8];
    alignas(32) float level[8], fast[8], slow[8];
    alignas(32) std::int32_t level_on[8], transient_on[8];
    BandDsp* band[8];
    int count;
};

// Every detector of the listed bands hears the input mids `mid`.
void run_detectors(const BandPlan* plans, int count, const EnvelopeCoeffs& env, const float* mid,
                   std::uint32_t len) noexcept;

} // namespace pv
