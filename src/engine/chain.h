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

// `plans` lists the enabled bands in order; xl and xr hold `len` <= 32 samples, filtered in place.
void run_band_chain(const BandPlan* plans, int count, float* xl, float* xr,
                    std::uint32_t len) noexcept;

// Every detector of the listed bands hears the input mids `mid`.
void run_detectors(const BandPlan* plans, int count, const EnvelopeCoeffs& env, const float* mid,
                   std::uint32_t len) noexcept;

} // namespace pv
