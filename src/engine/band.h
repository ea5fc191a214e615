#pragma once
// One equalizer band's engine state and the three operations block processing runs on it.

#include <cstdint>

#include "src/engine/biquad.h"

namespace pv {

// Audio thread only (and the reset under the plug-in lock); nothing here is shared with the editor.
struct BandDsp {
    BiquadSection section_a;  // left in Stereo mode, mid in Mid mode
    BiquadSection section_b;  // right in Stereo mode, side in Side mode
    BiquadSection section_a2; // second stage of a 24 dB/oct cut
    BiquadSection section_b2;
    BiquadSection detector; // band-pass of the dynamic detector; only ever set, never ramped
    float env_level = 0.0f; // linear magnitude of the detector output
    float env_fast = 0.0f;
    float env_slow = 0.0f;
    // Inputs of the newest band design, also while the band is not dynamic.
    float last_freq = 0.0f;
    float last_q = 0.0f;
    float last_gain_db = 0.0f;
    float last_sample_rate = 0.0f;
    std::uint8_t last_shape = 0;
    bool coeffs_ready = false;
    bool detector_ready = false;
};

// exp(-1 / (rate x t)) for the six envelope times, once per block.
struct EnvelopeCoeffs {
    float level_attack = 0.0f;  // 10 ms
    float level_release = 0.0f; // 120 ms
    float fast_attack = 0.0f;   // 3 ms
    float fast_release = 0.0f;  // 25 ms
    float slow_attack = 0.0f;   // 40 ms
    float slow_release = 0.0f;  // 180 ms
};

// `sample_rate` is already floored at 8000.
EnvelopeCoeffs envelope_coeffs(float sample_rate) noexcept;

struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

// `mode` is a StereoMode index (0 Stereo, 1 Mid, 2 Side; others count as Stereo). `cascade` runs
// the second stages, for 24 dB/oct cuts.
StereoSample process_band_sample(BandDsp& band, float left, float right, std::uint32_t mode,
                                 bool cascade) noexcept;

// `x` is the mid of the block's input sample.
void update_band_detector(BandDsp& band, float x, const EnvelopeCoeffs& env, bool level_on,
                          bool transient_on) noexcept;

// Control-rate redesign. `gain_db` is the final gain of this control point; `dynamic_active` says
// that the detector is needed. Answers whether the four band sections got a new design (the
// detector's redesign does not count).
bool update_band_coeffs(BandDsp& band, std::uint32_t shape, float freq_hz, float q, float gain_db,
                        float sample_rate, bool dynamic_active) noexcept;

// Thresholds below which a band is not redesigned; they keep a still band from costing designs.
inline constexpr float REDESIGN_GAIN_DB = 0.02f;
inline constexpr float REDESIGN_FREQ_HZ = 0.05f;
inline constexpr float REDESIGN_Q = 0.002f;
inline constexpr float REDESIGN_RATE_HZ = 1.0f;
inline constexpr float DETECTOR_MIN_Q = 0.7f;
inline constexpr float ENVELOPE_FLOOR = 1e-12f;

} // namespace pv
