#include "framework/params/float_param.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pv {

FloatParameter::FloatParameter(FloatParamConfig c)
    : Parameter(ParamKind::float_param, std::move(c.name),
                {c.default_value, c.range.normalize(c.default_value)}),
      range_(c.range), step_(c.step), default_plain_(c.default_value),
      default_normalized_(range_.normalize(c.default_value)), unit_(std::move(c.unit)),
      formatter_(c.formatter), smoother_(c.smoothing, c.smoothing_ms) {}

float FloatParameter::plain_of(float normalized) const {
    const float x = range_.unnormalize(normalized);
    if (step_ == 0.0f)
        return x;
    // Clamping comes after snapping because rounding can leave the range: in 0..1 with step 0.6,
    // 1.0 snaps to 1.2 and is brought back to 1.0.
    return std::clamp(snap_to_step(x, step_), range_.min, range_.max);
}

void FloatParameter::set_normalized(float normalized) {
    if (std::isnan(normalized))
        return;
    const float x = plain_of(normalized);
    store_unmodulated({x, normalized_of(x)});
}

void FloatParameter::load_plain(float plain) {
    if (std::isnan(plain))
        return;
    store_unmodulated({plain, std::clamp(normalized_of(plain), 0.0f, 1.0f)});
}

void FloatParameter::start_glide(float sample_rate) {
    smoother_.start(plain(), sample_rate);
}

void FloatParameter::reset_smoother() {
    smoother_.reset(plain());
}

std::string FloatParameter::text_of_plain(float x, bool with_unit) const {
    std::string text;
    if (formatter_) {
        text = formatter_(x);
        if (formatter_.carries_unit)
            return text;
    } else if (step_ != 0.0f) {
        // The step's decimals; a value that rounds to zero reads as a positive zero.
        text = format_fixed_decimals(x, decimals_from_step(step_));
    } else {
        text = format_shortest(x);
    }
    if (with_unit)
        text += unit_;
    return text;
}

std::string FloatParameter::text_with_unit(float normalized) const {
    return text_of_plain(plain_of(normalized), true);
}

std::string FloatParameter::text_without_unit(float normalized) const {
    return text_of_plain(plain_of(normalized), false);
}

std::optional<float> FloatParameter::normalized_of_text(std::string_view text) const {
    text = trim_text(text);
    // Every string ends with an empty unit, so without this test the loop would never finish.
    if (!unit_.empty())
        while (text.ends_with(unit_))
            text.remove_suffix(unit_.size());
    const std::optional<float> x = parse_float_text(text);
    if (!x)
        return std::nullopt;
    return normalized_of(*x);
}

} // namespace pv
