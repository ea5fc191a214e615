#include "framework/params/bool_param.h"

#include <cmath>
#include <utility>

#include "framework/params/format.h"

namespace pv {

namespace {

// Off and on as a plain value and its normalized value, which are the same numbers.
constexpr float on_off(bool on) {
    return on ? 1.0f : 0.0f;
}

} // namespace

BoolParameter::BoolParameter(std::string name, bool default_value)
    : Parameter(ParamKind::bool_param, std::move(name),
                {on_off(default_value), on_off(default_value)}),
      default_value_(default_value) {}

void BoolParameter::set_plain(bool on) {
    store_unmodulated({on_off(on), on_off(on)});
}

void BoolParameter::set_normalized(float normalized) {
    // NaN leaves the old state in place.
    if (std::isnan(normalized))
        return;
    set_plain(normalized > 0.5f);
}

std::string BoolParameter::text_with_unit(float normalized) const {
    return normalized > 0.5f ? "On" : "Off";
}

std::string BoolParameter::text_without_unit(float normalized) const {
    return text_with_unit(normalized);
}

std::optional<float> BoolParameter::normalized_of_text(std::string_view text) const {
    text = trim_text(text);
    const bool on = equals_ignoring_case(text, "on") || equals_ignoring_case(text, "true");
    // Unrecognised text counts as off, so this never returns nullopt.
    return on ? 1.0f : 0.0f;
}

} // namespace pv
