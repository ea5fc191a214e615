#pragma once
// The bands in series and their detectors over the samples between two control points, computed
// in packed lanes with the very operations, in the very order, of process_band_sample and
// update_band_detector, so the results are the same to the bit.

#include <cstdint>

#include "src/engine/band.h"

namespace pv {

// What a band's discrete parameters say from one control point to the next.
struct BandPlan {
    BandDsp* band = nullptr;
    std::uint32_t mode = 0; // 0 Stereo, 1 Mid, 2 Side
    bool cascade = false;
    bool level_on = false;
    bool transient_on = false;
};

inline constexpr std::uint32_t MAX_STRETCH = 32;

// An all-Stereo chain as a wavefront of stage pairs: at step t stage j filters sample t - j, so
// the stages of a step are independent and run side by side. Each stage computes every sample
// exactly as process_sample does; the wave fills and drains within the samples it is given
// (one stretch, or several in a row while nothing is redesigned), so nothing is delayed. Its packed
// copy of the sections may be kept from one stretch to the next while no band is redesigned (the
// design only reads and writes coefficients, never the states).
inline constexpr int MAX_WAVE_STAGES = 16; // eight bands with second stages
inline constexpr int MAX_WAVE_GROUPS = MAX_WAVE_STAGES / 2;

struct StereoWave {
    // Group g holds stage 2g in lanes 0 (left) and 1 (right), stage 2g + 1 in lanes 2 and 3.
    alignas(16) float c[MAX_WAVE_GROUPS][10][4]; // b0 b1 b2 a1 a2, then their steps
    alignas(16) float s1[MAX_WAVE_GROUPS][4];
    alignas(16) float s2[MAX_WAVE_GROUPS][4];
    alignas(16) std::int32_t ramp[MAX_WAVE_GROUPS][4];
    BiquadSection* section[MAX_WAVE_STAGES][2];
    int stages = 0;
    bool ramping = false;
};

// Every listed band is in Stereo mode (and there is one).
bool stereo_wave_fits(const BandPlan* plans, int count) noexcept;
void pack_stereo_wave(StereoWave& wave, const BandPlan* plans, int count) noexcept;
// Filters the samples in place; answers whether a ramp ran (the packed coefficients moved).
bool run_stereo_wave(StereoWave& wave, float* xl, float* xr, std::uint32_t len) noexcept;
// Writes states, coefficients and ramps back into the sections.
void store_stereo_wave(const StereoWave& wave) noexcept;
// Writes the states only: after a stretch without a ramp the sections' coefficients are current
// (and a redesign since may have changed them).
void store_stereo_wave_states(const StereoWave& wave) noexcept;

// `plans` lists the enabled bands in order; xl and xr hold `len` <= 32 samples, filtered in place.
void run_band_chain(const BandPlan* plans, int count, float* xl, float* xr,
                    std::uint32_t len) noexcept;

// Every detector of the listed bands hears the input mids `mid`.
void run_detectors(const BandPlan* plans, int count, const EnvelopeCoeffs& env, const float* mid,
                   std::uint32_t len) noexcept;

} // namespace pv
