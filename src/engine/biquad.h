#pragma once
// One second-order section: the design shared by the audio thread and the editor's response curve,
// and the running section with its 32-sample linear coefficient glide.

#include <cmath>
#include <cstdint>

namespace pv {

// Normalized by a0: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadCoeffs {
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    bool operator==(const BiquadCoeffs&) const = default;
};

// One sample of a coefficient ramp.
inline void step_coeffs(BiquadCoeffs& c, const BiquadCoeffs& step) noexcept {
    c.b0 += step.b0;
    c.b1 += step.b1;
    c.b2 += step.b2;
    c.a1 += step.a1;
    c.a2 += step.a2;
}

inline constexpr BiquadCoeffs IDENTITY_COEFFS{};
inline constexpr std::uint16_t RAMP_SAMPLES = 32;
inline constexpr float RAMP_STEP_SCALE = 0.03125f; // 1 / RAMP_SAMPLES
// Nearest float to 1e-24: state below it is flushed so the recursion never goes subnormal, even
// where the processor's flush-to-zero mode is off.
inline constexpr float STATE_FLUSH_BELOW = 1e-24f;

// Pure and stateless, so the audio thread and the editor may call it at once. `shape` is a
// BandShape index; an index of 7 or more designs a Bell.
BiquadCoeffs design_biquad(std::uint32_t shape, float freq_hz, float q, float gain_db,
                           float sample_rate) noexcept;

// Transposed direct form II. Owned by value; used by the audio thread and the lifecycle steps
// under the plug-in lock.
struct BiquadSection {
    float s1 = 0.0f;
    float s2 = 0.0f;
    BiquadCoeffs coeffs{};
    BiquadCoeffs coeff_step{}; // read only while ramp_left > 0
    std::uint16_t ramp_left = 0;

    float process_sample(float x) noexcept {
        if (ramp_left > 0) {
            // Step before filtering: the first ramp sample already moves, the 32nd lands.
            step_coeffs(coeffs, coeff_step);
            --ramp_left;
        }
        const float y = coeffs.b0 * x + s1;
        s1 = coeffs.b1 * x - coeffs.a1 * y + s2;
        s2 = coeffs.b2 * x - coeffs.a2 * y;
        // A NaN compares false and stays.
        if (std::fabs(s1) < STATE_FLUSH_BELOW) {
            s1 = 0.0f;
        }
        if (std::fabs(s2) < STATE_FLUSH_BELOW) {
            s2 = 0.0f;
        }
        return y;
    }

    void set_coeffs(const BiquadCoeffs& c) noexcept {
        coeffs = c;
        ramp_left = 0;
    }

    // Starts from the coefficients in use, which may be part way through an earlier ramp.
    void ramp_to(const BiquadCoeffs& c) noexcept {
        coeff_step.b0 = (c.b0 - coeffs.b0) * RAMP_STEP_SCALE;
        coeff_step.b1 = (c.b1 - coeffs.b1) * RAMP_STEP_SCALE;
        coeff_step.b2 = (c.b2 - coeffs.b2) * RAMP_STEP_SCALE;
        coeff_step.a1 = (c.a1 - coeffs.a1) * RAMP_STEP_SCALE;
        coeff_step.a2 = (c.a2 - coeffs.a2) * RAMP_STEP_SCALE;
        ramp_left = RAMP_SAMPLES;
    }

    // Keeps the coefficients (also part-way ones of a cancelled ramp).
    void clear_state() noexcept {
        s1 = 0.0f;
        s2 = 0.0f;
        ramp_left = 0;
    }
};

} // namespace pv
