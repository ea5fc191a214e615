#include "framework/params/enum_param.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/params/format.h"

namespace pv {

namespace {

// index / (count - 1), the index clamped into range; 0 for a single variant.
float fraction_of(int32_t index, std::size_t count) {
    const auto last = static_cast<int32_t>(count) - 1;
    if (last <= 0)
        return 0.0f;
    return static_cast<float>(std::clamp(index, 0, last)) / static_cast<float>(last);
}

int32_t clamp_index(int32_t index, std::size_t count) {
    return std::clamp(index, 0, static_cast<int32_t>(count) - 1);
}

} // namespace

EnumParameter::EnumParameter(std::string name, std::span<const EnumVariant> variants,
                             int32_t default_index)
    : Parameter(ParamKind::enum_param, std::move(name),
                {static_cast<float>(clamp_index(default_index, variants.size())),
                 fraction_of(default_index, variants.size())}),
      variants_(variants), default_index_(clamp_index(default_index, variants.size())) {}

int32_t EnumParameter::index_of(float normalized) const {
    const int32_t last = variant_count() - 1;
    if (std::isnan(normalized) || last <= 0)
        return 0;
    // With five variants, 0.4 * 4 = 1.6 rounds to index 2. Clamping first keeps infinities and
    // huge values away from the integer cast.
    const float i = std::round(std::clamp(normalized, 0.0f, 1.0f) * static_cast<float>(last));
    return std::clamp(static_cast<int32_t>(i), 0, last);
}

float EnumParameter::normalized_of_index(int32_t index) const {
    return fraction_of(index, variants_.size());
}

float EnumParameter::normalized_of_plain(double plain) const {
    if (std::isnan(plain))
        return 0.0f;
    const double last = variant_count() - 1;
    // Clamped as a double before the cast, so a huge input gives the last index; 2.5 rounds to 3.
    return normalized_of_index(static_cast<int32_t>(std::round(std::clamp(plain, 0.0, last))));
}

void EnumParameter::set_index(int32_t index) {
    const int32_t i = clamp_index(index, variants_.size());
    store_unmodulated({static_cast<float>(i), normalized_of_index(i)});
}

void EnumParameter::set_normalized(float normalized) {
    // index_of turns NaN into 0, so without this test a NaN would select the first variant instead
    // of changing nothing.
    if (std::isnan(normalized))
        return;
    set_index(index_of(normalized));
}

std::string EnumParameter::text_with_unit(float normalized) const {
    // index_of stays within the list for any input, NaN included, provided there is at least one
    // variant.
    return std::string(variants_[static_cast<std::size_t>(index_of(normalized))].display_name);
}

std::string EnumParameter::text_without_unit(float normalized) const {
    return text_with_unit(normalized);
}

std::optional<float> EnumParameter::normalized_of_text(std::string_view text) const {
    text = trim_text(text);
    // The match is case-sensitive and on display names, not ids; with duplicate names the first
    // wins.
    for (std::size_t i = 0; i < variants_.size(); ++i)
        if (variants_[i].display_name == text)
            return normalized_of_index(static_cast<int32_t>(i));
    return std::nullopt;
}

} // namespace pv
