#pragma once
// An on/off parameter: normalized 0 or 1, above 0.5 means on. Thread rules as in parameter.h.

#include <optional>
#include <string>
#include <string_view>

#include "framework/params/parameter.h"

namespace pv {

class BoolParameter final : public Parameter {
public:
    BoolParameter(std::string name, bool default_value);

    bool default_value() const { return default_value_; }
    // Current value, modulation included: what the engine reads.
    bool plain() const { return current().plain != 0.0f; }
    bool value() const { return plain(); }
    bool unmodulated_plain() const { return unmodulated().plain != 0.0f; }

    // Sets the unmodulated value (a state load); the current value follows.
    void set_plain(bool on);

    // Parameter
    std::string_view unit() const override { return {}; }
    uint32_t step_count() const override { return 1; }
    float default_normalized() const override { return default_value_ ? 1.0f : 0.0f; }
    double plain_of_normalized(float normalized) const override {
        return normalized > 0.5f ? 1.0 : 0.0;
    }
    float normalized_of_plain(double plain) const override { return plain > 0.5 ? 1.0f : 0.0f; }
    void set_normalized(float normalized) override;
    std::string text_with_unit(float normalized) const override;
    std::string text_without_unit(float normalized) const override;
    std::optional<float> normalized_of_text(std::string_view text) const override;

private:
    bool default_value_;
};

} // namespace pv
