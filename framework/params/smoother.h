#pragma once
// The glide of a float parameter's value towards a new target.
// Threads: only the audio thread starts glides and advances (`start`, `next`); `reset` runs at
// activation or a state load, both under the plug-in lock, so never at the same time as `next`.
// The cells are relaxed atomics so that any thread may read them without a data race.

#include <atomic>
#include <cmath>
#include <cstdint>

namespace pv {

enum class SmoothingStyle : uint8_t { none, linear, logarithmic };

class Smoother {
public:
    Smoother() = default;
    Smoother(SmoothingStyle style, float time_ms) : style_(style), time_ms_(time_ms) {}

    SmoothingStyle style() const { return style_; }
    float time_ms() const { return time_ms_; }

    // Number of samples a glide takes at this rate: round(rate * time / 1000) in single
    // precision, halves away from zero, saturated into 0..2^32-1 (a NaN rate gives 0).
    uint32_t steps_at(float sample_rate) const;

    // Starts a glide from the current smoothed value to `target`. Allocation- and lock-free.
    void start(float target, float sample_rate);
    // Jumps to `value` without a glide.
    void reset(float value);
    // Advances one sample and returns the smoothed value. Allocation- and lock-free.
    float next();

    int32_t steps_left() const { return steps_left_.load(std::memory_order_relaxed); }
    float step() const { return step_.load(std::memory_order_relaxed); }
    float current() const { return current_.load(std::memory_order_relaxed); }
    float target() const { return target_.load(std::memory_order_relaxed); }

private:
    SmoothingStyle style_ = SmoothingStyle::none;
    float time_ms_ = 0.0f;
    std::atomic<int32_t> steps_left_{0};
    std::atomic<float> step_{0.0f};
    std::atomic<float> current_{0.0f};
    std::atomic<float> target_{0.0f};
};

inline uint32_t Smoother::steps_at(float sample_rate) const {
    const float steps = std::round(sample_rate * time_ms_ / 1000.0f);
    if (!(steps > 0.0f)) // also NaN
        return 0;
    if (steps >= 4294967295.0f)
        return 4294967295u;
    return static_cast<uint32_t>(steps);
}

inline void Smoother::start(float target, float sample_rate) {
    target_.store(target, std::memory_order_relaxed);
    if (style_ == SmoothingStyle::none) {
        steps_left_.store(1, std::memory_order_relaxed);
        step_.store(0.0f, std::memory_order_relaxed);
        return;
    }
    const uint32_t steps = steps_at(sample_rate);
    // A count beyond the signed range wraps negative, which reads as "no glide": the value
    // then jumps to the target at once.
    steps_left_.store(static_cast<int32_t>(steps), std::memory_order_relaxed);
    float step = 0.0f;
    if (steps > 0) {
        const float current = current_.load(std::memory_order_relaxed);
        if (style_ == SmoothingStyle::linear)
            step = (target - current) / static_cast<float>(steps);
        else // the ratio per sample needs double precision to land near the target
            step = static_cast<float>(
                std::pow(static_cast<double>(target) / current, 1.0 / static_cast<double>(steps)));
    }
    // A value loaded outside its range (a frequency of 0, say) has no finite positive ratio;
    // gliding from it would give NaN or infinity, so the value jumps at the next sample.
    if (!std::isfinite(step) ||
        (style_ == SmoothingStyle::logarithmic && steps > 0 && step <= 0.0f)) {
        steps_left_.store(1, std::memory_order_relaxed);
        step = 0.0f;
    }
    step_.store(step, std::memory_order_relaxed);
}

inline void Smoother::reset(float value) {
    current_.store(value, std::memory_order_relaxed);
    target_.store(value, std::memory_order_relaxed);
    steps_left_.store(0, std::memory_order_relaxed);
}

inline float Smoother::next() {
    const int32_t left = steps_left_.load(std::memory_order_relaxed);
    const float target = target_.load(std::memory_order_relaxed);
    if (left <= 0)
        return target;
    steps_left_.store(left - 1, std::memory_order_relaxed);
    float current;
    if (left == 1) // the last step lands exactly on the target
        current = target;
    else if (style_ == SmoothingStyle::logarithmic)
        current = current_.load(std::memory_order_relaxed) * step_.load(std::memory_order_relaxed);
    else
        current = current_.load(std::memory_order_relaxed) + step_.load(std::memory_order_relaxed);
    current_.store(current, std::memory_order_relaxed);
    return current;
}

} // namespace pv
