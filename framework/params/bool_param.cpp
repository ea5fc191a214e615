/*
 * Keeps an on/off state in two forms, unmodulated and current, each as a bool and a normalized
 * float. Setters write the unmodulated form, and update_current then derives the current one from
 * it and the modulation offset.
 */
#include "framework/params/bool_param.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/params/format.h"

namespace pv {

BoolParameter::BoolParameter(std::string name, bool default_value)
    : Parameter(ParamKind::bool_param, std::move(name)), default_value_(default_value),
      value_(default_value), unmod_value_(default_value), normalized_(default_value ? 1.0f : 0.0f),
      unmod_normalized_(default_value ? 1.0f : 0.0f) {}

void BoolParameter::update_current() {
    const float offset = modulation_.load(std::memory_order_relaxed);
    const float unmod_n = unmod_normalized_.load(std::memory_order_relaxed);
    // Off with an offset of 0.6 gives 0.6, which reads as on; 0.5 exactly stays off. The
    // normalized value keeps the 0.6 and is not snapped to 1.
    const float n = offset == 0.0f ? unmod_n : std::clamp(unmod_n + offset, 0.0f, 1.0f);
    normalized_.store(n, std::memory_order_relaxed);
    value_.store(n > 0.5f, std::memory_order_relaxed);
}

void BoolParameter::set_plain(bool on) {
    unmod_value_.store(on, std::memory_order_relaxed);
    unmod_normalized_.store(on ? 1.0f : 0.0f, std::memory_order_relaxed);
    update_current();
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
