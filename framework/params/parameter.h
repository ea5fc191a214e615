#pragma once
// The type-erased face of a parameter that the framework's host wrappers, state and editor
// plumbing use. The kinds are FloatParameter, BoolParameter and EnumParameter.
//
// Threads:
// - value reads (plain_value, normalized, ...) : any thread, atomic loads, lock- and alloc-free.
// - set_normalized, set_modulation             : any thread that applies a change (host main
//   thread, audio thread between block pieces, editor thread for edits), also several at once;
//   lock- and alloc-free.
// - start_glide, next_smoothed                 : audio thread only (see Smoother).
// - reset_smoother                             : activation / state load under the plug-in lock.
// - texts and text parsing                     : host and editor threads only (they allocate).

#include <atomic>
#include <bit>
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
    float normalized() const { return current().normalized; }
    // What the host or the editor last set.
    float unmodulated_normalized() const { return unmodulated().normalized; }
    float modulation() const;

    // Current plain value as a number: float value, 0 / 1, or variant index.
    double plain_value() const { return current().plain; }
    double unmodulated_plain_value() const { return unmodulated().plain; }
    // The plain value that a normalized value maps to (float with step snapping, 0 / 1, index).
    virtual double plain_of_normalized(float normalized) const = 0;
    // The normalized value of a plain number (inverse of the above, clamped; no snapping).
    virtual float normalized_of_plain(double plain) const = 0;

    // Sets the unmodulated value; out-of-range inputs are clamped, NaN is ignored.
    virtual void set_normalized(float normalized) = 0;
    // Sets the modulation offset in normalized units; NaN is ignored.
    void set_modulation(float offset);

    // A count of current-value changes of every parameter in the process, raised after each
    // change is stored: a reader that acquires an unchanged count since an earlier look, taken
    // before it read the values then, has already seen every value there is now.
    static uint32_t changes() { return change_count_.load(std::memory_order_acquire); }

    // Smoothing, a no-op for kinds without a smoother.
    virtual void start_glide(float sample_rate) { (void)sample_rate; }
    virtual void reset_smoother() {}

    // Texts of a normalized value: with the unit (CLAP, the editor) and without (VST3).
    virtual std::string text_with_unit(float normalized) const = 0;
    virtual std::string text_without_unit(float normalized) const = 0;
    // The normalized value of a typed text, or nullopt when the text is refused.
    virtual std::optional<float> normalized_of_text(std::string_view text) const = 0;

protected:
    // A plain value (the float value, 0 / 1, or the variant index) with its normalized value.
    struct ValuePair {
        float plain = 0.0f;
        float normalized = 0.0f;
    };

    Parameter(ParamKind kind, std::string name, ValuePair initial)
        : kind_(kind), name_(std::move(name)), unmodulated_(initial), current_(initial) {}

    ValuePair current() const { return current_.load(); }
    ValuePair unmodulated() const { return unmodulated_.load(); }
    // Sets the unmodulated pair; the current pair follows under the modulation offset.
    void store_unmodulated(ValuePair value);

private:
    // Both values of a pair in one 64-bit cell, so that no reader sees halves of two writes.
    class PairCell {
    public:
        explicit PairCell(ValuePair v) : bits_(pack(v)) {}
        // Readers: one relaxed load.
        ValuePair load() const { return unpack(bits_.load(std::memory_order_relaxed)); }
        // Writers: sequentially consistent (see publish_current).
        uint64_t bits() const { return bits_.load(); }
        void store(ValuePair v) { bits_.store(pack(v)); }

        static uint64_t pack(ValuePair v) {
            return (uint64_t{std::bit_cast<uint32_t>(v.plain)} << 32) |
                   uint64_t{std::bit_cast<uint32_t>(v.normalized)};
        }
        static ValuePair unpack(uint64_t bits) {
            return {std::bit_cast<float>(static_cast<uint32_t>(bits >> 32)),
                    std::bit_cast<float>(static_cast<uint32_t>(bits))};
        }

    private:
        std::atomic<uint64_t> bits_;
    };

    // The current pair of an unmodulated pair and an offset: clamp(n + offset, 0, 1) and its
    // plain value; an offset of 0 gives the unmodulated pair back unchanged.
    ValuePair modulated(ValuePair unmodulated, float offset) const;
    void publish_current();

    ParamKind kind_;
    std::string name_;
    // Written by whichever thread applies a change (the editor, host automation, a state load)
    // and by CLAP modulation: several writers. The current pair is derived from the other two by
    // publish_current, so that the last writer always leaves it matching them.
    PairCell unmodulated_;
    std::atomic<float> modulation_{0.0f}; // normalized units, 0 at first
    PairCell current_;
    static inline std::atomic<uint32_t> change_count_{0};
};

static_assert(std::atomic<uint64_t>::is_always_lock_free, "a pair is one lock-free load");

inline float Parameter::modulation() const {
    return modulation_.load(std::memory_order_relaxed);
}

inline void Parameter::set_modulation(float offset) {
    if (offset != offset) // NaN
        return;
    modulation_.store(offset);
    publish_current();
}

inline void Parameter::store_unmodulated(ValuePair value) {
    unmodulated_.store(value);
    publish_current();
}

} // namespace pv
