#pragma once
// A float parameter: a plain range (linear or skewed), optional step, unit, formatter and
// smoother. Thread rules as in parameter.h; `plain()` is what the engine reads (one atomic load)
// and `next_smoothed()` what it advances once per sample (audio thread only).

#include <optional>
#include <string>
#include <string_view>

#include "framework/params/format.h"
#include "framework/params/parameter.h"
#include "framework/params/range.h"
#include "framework/params/smoother.h"

namespace pv {

struct FloatParamConfig {
    std::string name{};
    float default_value = 0.0f; // plain
    FloatRange range{};
    float step = 0.0f;  // 0: continuous
    std::string unit{}; // with its leading blank, such as " dB"
    Formatter formatter{};
    SmoothingStyle smoothing = SmoothingStyle::none;
    float smoothing_ms = 0.0f;
};

class FloatParameter final : public Parameter {
public:
    explicit FloatParameter(FloatParamConfig config);

    const FloatRange& range() const { return range_; }
    float step() const { return step_; }
    float default_plain() const { return default_plain_; }
    const Formatter& formatter() const { return formatter_; }

    // Current plain value, modulation included: what the engine reads.
    float plain() const { return current().plain; }
    float unmodulated_plain() const { return unmodulated().plain; }

    // The mappings: normalized -> plain snaps to the step and clamps; plain -> normalized
    // clamps and does not snap.
    float plain_of(float normalized) const;
    float normalized_of(float plain) const { return range_.normalize(plain); }

    // Stores a loaded plain value as it is (no clamp, no snap), its normalized value clamped
    // into [0, 1]; the current value follows under the modulation offset. NaN is ignored.
    void load_plain(float plain);

    // Smoother of this parameter (style none for unsmoothed parameters).
    const Smoother& smoother() const { return smoother_; }
    // Starts a glide to the current plain value. Audio thread.
    void start_glide(float sample_rate) override;
    // Current and target become the current plain value; no glide. Under the plug-in lock.
    void reset_smoother() override;
    // Next smoothed value, advanced once per sample. Audio thread.
    float next_smoothed() { return smoother_.next(); }

    // The text of a plain value, with or without the unit.
    std::string text_of_plain(float plain, bool with_unit) const;

    // Parameter
    std::string_view unit() const override { return unit_; }
    uint32_t step_count() const override { return 0; }
    float default_normalized() const override { return default_normalized_; }
    double plain_of_normalized(float normalized) const override { return plain_of(normalized); }
    float normalized_of_plain(double plain) const override {
        return normalized_of(static_cast<float>(plain));
    }
    void set_normalized(float normalized) override;
    std::string text_with_unit(float normalized) const override;
    std::string text_without_unit(float normalized) const override;
    std::optional<float> normalized_of_text(std::string_view text) const override;

private:
    FloatRange range_;
    float step_;
    float default_plain_;
    float default_normalized_;
    std::string unit_;
    Formatter formatter_;
    Smoother smoother_;
};

} // namespace pv
