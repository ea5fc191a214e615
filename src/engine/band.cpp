#include "src/engine/band.h"

#include <cmath>

namespace pv {

namespace {

inline constexpr std::uint32_t SHAPE_BAND_PASS = 6;

inline float one_pole(float sample_rate, float seconds) noexcept {
    // After the given time 1/e of the distance, about 37%, remains; at 48000 Hz and 10 ms the
    // result is exp(-1/480), about 0.9979. The rate must be above zero.
    return std::exp(-1.0f / (sample_rate * seconds));
}

// Equal to r takes the release coefficient.
inline float follow(float env, float r, float attack, float release) noexcept {
    const float c = env < r ? attack : release;
    return (1.0f - c) * r + c * env;
}

// A section and, for a 24 dB/oct cut, its second stage; a resting second stage keeps its state.
inline float run_chain(BiquadSection& first, BiquadSection& second, float x,
                       bool cascade) noexcept {
    const float y = first.process_sample(x);
    return cascade ? second.process_sample(y) : y;
}

} // namespace

EnvelopeCoeffs envelope_coeffs(float sample_rate) noexcept {
    return {one_pole(sample_rate, 0.010f), one_pole(sample_rate, 0.120f),
            one_pole(sample_rate, 0.003f), one_pole(sample_rate, 0.025f),
            one_pole(sample_rate, 0.040f), one_pole(sample_rate, 0.180f)};
}

StereoSample process_band_sample(BandDsp& band, float left, float right, std::uint32_t mode,
                                 bool cascade) noexcept {
    if (mode == 1 || mode == 2) {
        // Halving here lets the later sum and difference restore the input: left 1 and right 0.5
        // make m 0.75 and s 0.25, and m + s and m - s give 1 and 0.5. Only the chosen half is
        // filtered.
        const float m = (left + right) * 0.5f;
        const float s = (left - right) * 0.5f;
        if (mode == 1) {
            const float mm = run_chain(band.section_a, band.section_a2, m, cascade);
            return {mm + s, mm - s};
        }
        const float ss = run_chain(band.section_b, band.section_b2, s, cascade);
        return {m + ss, m - ss};
    }
    return {run_chain(band.section_a, band.section_a2, left, cascade),
            run_chain(band.section_b, band.section_b2, right, cascade)};
}

void update_band_detector(BandDsp& band, float x, const EnvelopeCoeffs& env, bool level_on,
                          bool transient_on) noexcept {
    const float r = std::fabs(band.detector.process_sample(x));
    if (level_on) {
        band.env_level = follow(band.env_level, r, env.level_attack, env.level_release);
        // Without this cut a decaying envelope could sink into slow subnormal numbers; a NaN
        // compares false and stays.
        if (band.env_level < ENVELOPE_FLOOR) {
            band.env_level = 0.0f;
        }
    }
    if (transient_on) {
        // At an onset the 3 ms attack outruns the 40 ms one, and the control point reads the
        // transient from fast minus slow, so both must follow the same r.
        band.env_fast = follow(band.env_fast, r, env.fast_attack, env.fast_release);
        band.env_slow = follow(band.env_slow, r, env.slow_attack, env.slow_release);
        if (band.env_fast < ENVELOPE_FLOOR) {
            band.env_fast = 0.0f;
        }
        if (band.env_slow < ENVELOPE_FLOOR) {
            band.env_slow = 0.0f;
        }
    }
}

bool update_band_coeffs(BandDsp& band, std::uint32_t shape, float freq_hz, float q, float gain_db,
                        float sample_rate, bool dynamic_active) noexcept {
    // All tests use the distances from the design before this call; a NaN distance never
    // triggers.
    const float d_freq = std::fabs(freq_hz - band.last_freq);
    const float d_q = std::fabs(q - band.last_q);
    const float d_gain = std::fabs(gain_db - band.last_gain_db);
    const float d_rate = std::fabs(sample_rate - band.last_sample_rate);
    const bool same_shape = shape == band.last_shape;
    const bool rate_moved = d_rate > REDESIGN_RATE_HZ;

    const bool redesign = !band.coeffs_ready || d_gain > REDESIGN_GAIN_DB ||
                          d_freq > REDESIGN_FREQ_HZ || d_q > REDESIGN_Q || !same_shape ||
                          rate_moved;
    if (redesign) {
        const BiquadCoeffs c = design_biquad(shape, freq_hz, q, gain_db, sample_rate);
        if (band.coeffs_ready && !rate_moved && same_shape) {
            band.section_a.ramp_to(c);
            band.section_b.ramp_to(c);
            band.section_a2.ramp_to(c);
            band.section_b2.ramp_to(c);
        } else {
            // The states are kept, also across a change of shape.
            band.section_a.set_coeffs(c);
            band.section_b.set_coeffs(c);
            band.section_a2.set_coeffs(c);
            band.section_b2.set_coeffs(c);
        }
        band.last_shape = static_cast<std::uint8_t>(shape);
        band.last_freq = freq_hz;
        band.last_q = q;
        band.last_gain_db = gain_db;
        band.last_sample_rate = sample_rate;
        band.coeffs_ready = true;
    }

    // Shape and gain alone never retune the detector.
    if (dynamic_active &&
        (!band.detector_ready || d_freq > REDESIGN_FREQ_HZ || d_q > REDESIGN_Q || rate_moved)) {
        band.detector.set_coeffs(design_biquad(SHAPE_BAND_PASS, freq_hz,
                                               std::fmax(q, DETECTOR_MIN_Q), 0.0f, sample_rate));
        band.detector_ready = true;
    }
    return redesign;
}

} // namespace pv
