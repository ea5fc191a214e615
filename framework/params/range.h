#pragma once
// Plain <-> normalized mappings of float parameters. Any thread; pure, allocation-free.

#include <algorithm>
#include <cmath>

namespace pv {

// A plain range [min, max], either linear or skewed by an exponent: n = ((x - min) / span)^e.
struct FloatRange {
    float min = 0.0f;
    float max = 1.0f;
    float exponent = 1.0f; // 1 is linear

    static constexpr FloatRange linear(float lo, float hi) { return {lo, hi, 1.0f}; }
    static constexpr FloatRange skewed(float lo, float hi, float e) { return {lo, hi, e}; }

    bool is_linear() const { return exponent == 1.0f; }

    // Clamps x into the range first. Single precision throughout.
    float normalize(float x) const;
    // Clamps n into [0, 1] first; the inverse exponent is taken in single precision.
    float unnormalize(float n) const;
};

// round(x / step) * step, halves away from zero; a step of 0 leaves x as it is.
float snap_to_step(float x, float step);

inline float FloatRange::normalize(float x) const {
    const float t = (std::clamp(x, min, max) - min) / (max - min);
    return is_linear() ? t : std::pow(t, exponent);
}

inline float FloatRange::unnormalize(float n) const {
    const float c = std::clamp(n, 0.0f, 1.0f);
    if (is_linear())
        return min + c * (max - min);
    const float inv = 1.0f / exponent;
    return min + std::pow(c, inv) * (max - min);
}

inline float snap_to_step(float x, float step) {
    if (step == 0.0f)
        return x;
    return std::round(x / step) * step;
}

} // namespace pv
