#pragma once
// The type-erased face of a parameter that the framework's host wrappers, state and editor
// plumbing use. The kinds are FloatParameter, BoolParameter and EnumParameter.
//
// Threads:
// - value reads (plain_value, normalized, ...) : any thread, atomic loads, lock- and alloc-free.
// - set_normalized, set_modulation             : any thread that applies a change (host main
//   thread, audio thread between block pieces, editor thread for edits); lock- and alloc-free.
// - start_glide, next_smoothed                 : audio thread only (see Smoother).
// - reset_smoother                             : activation / state load under the plug-in lock.
// - texts and text parsing                     : host and editor threads only (they allocate).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

enum class ParamKind : uint8_t { float_param, bool_param, enum_param };

class Parameter {
public:
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    virtual ~Parameter() = default;

    ParamKind kind() const { return kind_; }
    const std::string& name() const { return name_; } // display name, such as "Band 1 Freq"

    // The unit reported apart from values (" Hz", " dB"); empty for bool and enum kinds.
    virtual std::string_view unit() const = 0;
    // 0 for continuous floats, 1 for bools, variant count - 1 for enums.
    virtual uint32_t step_count() const = 0;
    virtual float default_normalized() const = 0;

    // Current normalized value, modulation included.
    virtual float normalized() const = 0;
    // What the host or the editor last set.
    virtual float unmodulated_normalized() const = 0;
    float modulation() const;

    // Current plain value as a number: float value, 0 / 1, or variant index.
    virtual double plain_value() const = 0;
    virtual double unmodulated_plain_value() const = 0;
    // The plain value that a normalized value maps to (float with step snapping, 0 / 1, index).
    virtual double plain_of_normalized(float normalized) const = 0;
    // The normalized value of a plain number (inverse of the above, clamped; no snapping).
    virtual float normalized_of_plain(double plain) const = 0;

    // Sets the unmodulated value; out-of-range inputs are clamped, NaN is ignored.
    virtual void set_normalized(float normalized) = 0;
    // Sets the modulation offset in normalized units; NaN is ignored.
    void set_modulation(float offset);

    // Smoothing, a no-op for kinds without a smoother.
    virtual void start_glide(float sample_rate) { (void)sample_rate; }
    virtual void reset_smoother() {}

    // Texts of a normalized value: with the unit (CLAP, the editor) and without (VST3).
    virtual std::string text_with_unit(float normalized) const = 0;
    virtual std::string text_without_unit(float normalized) const = 0;
    // The normalized value of a typed text, or nullopt when the text is refused.
    virtual std::optional<float> normalized_of_text(std::string_view text) const = 0;

protected:
    Parameter(ParamKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

    // Recomputes the current cells from the unmodulated ones and the offset.
    virtual void update_current() = 0;

    std::atomic<float> modulation_{0.0f}; // normalized units, 0 at first

private:
    ParamKind kind_;
    std::string name_;
};

inline float Parameter::modulation() const {
    return modulation_.load(std::memory_order_relaxed);
}

inline void Parameter::set_modulation(float offset) {
    if (offset != offset) // NaN
        return;
    modulation_.store(offset, std::memory_order_relaxed);
    update_current();
}

} // namespace pv
