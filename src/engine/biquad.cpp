#include "src/engine/biquad.h"

#include <cmath>

namespace pv {

BiquadCoeffs design_biquad(std::uint32_t shape, float freq_hz, float q, float gain_db,
                           float sample_rate) noexcept {
    // fmax/fmin take the other operand for a NaN, so a NaN rate designs at the floor.
    const float fs = std::fmax(sample_rate, 8000.0f);
    // Above 15 Hz to stay clear of DC, below 0.47 fs to stay stable short of Nyquist; at the
    // 8000 Hz floor the bounds cannot cross.
    const float f = std::fmin(std::fmax(freq_hz, 15.0f), 0.47f * fs);
    const float w0 = 6.2831855f * f / fs;
    const float cs = std::cos(w0);
    const float sn = std::sin(w0);
    // Q 0.1 to 24: wider is no longer a band, narrower rings for seconds.
    const float qc = std::fmin(std::fmax(q, 0.1f), 24.0f);
    const float alpha = sn / (2.0f * qc);
    const float a = std::pow(10.0f, gain_db / 40.0f);

    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a0 = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    // Audio EQ Cookbook sections; the shelves take alpha from Q like the others.
    switch (shape) {
    case 1: { // LowShelf
        const float k = 2.0f * std::sqrt(a) * alpha;
        b0 = a * ((a + 1.0f) - (a - 1.0f) * cs + k);
        b1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * cs);
        b2 = a * ((a + 1.0f) - (a - 1.0f) * cs - k);
        a0 = (a + 1.0f) + (a - 1.0f) * cs + k;
        a1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * cs);
        a2 = (a + 1.0f) + (a - 1.0f) * cs - k;
        break;
    }
    case 2: { // HighShelf
        const float k = 2.0f * std::sqrt(a) * alpha;
        b0 = a * ((a + 1.0f) + (a - 1.0f) * cs + k);
        b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cs);
        b2 = a * ((a + 1.0f) + (a - 1.0f) * cs - k);
        a0 = (a + 1.0f) - (a - 1.0f) * cs + k;
        a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * cs);
        a2 = (a + 1.0f) - (a - 1.0f) * cs - k;
        break;
    }
    case 3: // LowCut: high-pass
        b0 = (1.0f + cs) / 2.0f;
        b1 = -(1.0f + cs);
        b2 = (1.0f + cs) / 2.0f;
        a0 = 1.0f + alpha;
        a1 = -2.0f * cs;
        a2 = 1.0f - alpha;
        break;
    case 4: // HighCut: low-pass
        b0 = (1.0f - cs) / 2.0f;
        b1 = 1.0f - cs;
        b2 = (1.0f - cs) / 2.0f;
        a0 = 1.0f + alpha;
        a1 = -2.0f * cs;
        a2 = 1.0f - alpha;
        break;
    case 5: // Notch
        b0 = 1.0f;
        b1 = -2.0f * cs;
        b2 = 1.0f;
        a0 = 1.0f + alpha;
        a1 = -2.0f * cs;
        a2 = 1.0f - alpha;
        break;
    case 6: // BandPass, 0 dB at the centre
        b0 = alpha;
        b1 = 0.0f;
        b2 = -alpha;
        a0 = 1.0f + alpha;
        a1 = -2.0f * cs;
        a2 = 1.0f - alpha;
        break;
    default: // Bell
        b0 = 1.0f + alpha * a;
        b1 = -2.0f * cs;
        b2 = 1.0f - alpha * a;
        a0 = 1.0f + alpha / a;
        a1 = -2.0f * cs;
        a2 = 1.0f - alpha / a;
        break;
    }
    const float inv = 1.0f / a0;
    return {b0 * inv, b1 * inv, b2 * inv, a1 * inv, a2 * inv};
}

} // namespace pv
