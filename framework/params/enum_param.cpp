/*
 * Maps between variant indices, evenly spaced normalized values and display names, and keeps the
 * choice as an unmodulated and a current pair of index and normalized value. Setters clamp and
 * store the unmodulated pair, then update_current derives the pair that readers see.
 */
#include "framework/params/enum_param.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/params/format.h"

namespace pv {

// Members initialise in declaration order: the variants and default index must stay declared
// first, because normalized_of_index and the later members read them.
EnumParameter::EnumParameter(std::string name, std::span<const EnumVariant> variants,
                             int32_t default_index)
    : Parameter(ParamKind::enum_param, std::move(name)), variants_(variants),
      default_index_(std::clamp(default_index, 0, static_cast<int32_t>(variants.size()) - 1)),
      index_(default_index_), unmod_index_(default_index_),
      normalized_(normalized_of_index(default_index_)),
      unmod_normalized_(normalized_of_index(default_index_)) {}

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
    const int32_t last = variant_count() - 1;
    // A single variant has no range to divide by, so it maps to 0.
    if (last <= 0)
        return 0.0f;
    return static_cast<float>(std::clamp(index, 0, last)) / static_cast<float>(last);
}

float EnumParameter::normalized_of_plain(double plain) const {
    if (std::isnan(plain))
        return 0.0f;
    const double last = variant_count() - 1;
    // Clamped as a double before the cast, so a huge input gives the last index; 2.5 rounds to 3.
    return normalized_of_index(static_cast<int32_t>(std::round(std::clamp(plain, 0.0, last))));
}

void EnumParameter::update_current() {
    const float offset = modulation_.load(std::memory_order_relaxed);
    // Without modulation the stored pair is copied, so the index needs no round trip through a
    // float.
    if (offset == 0.0f) {
        index_.store(unmod_index_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        normalized_.store(unmod_normalized_.load(std::memory_order_relaxed),
                          std::memory_order_relaxed);
        return;
    }
    const float n =
        std::clamp(unmod_normalized_.load(std::memory_order_relaxed) + offset, 0.0f, 1.0f);
    // Kept unsnapped: with three variants, index 1 (0.5) plus 0.2 stores 0.7, while round(1.4)
    // leaves the index at 1.
    normalized_.store(n, std::memory_order_relaxed);
    index_.store(index_of(n), std::memory_order_relaxed);
}

void EnumParameter::set_index(int32_t index) {
    const int32_t i = std::clamp(index, 0, variant_count() - 1);
    unmod_index_.store(i, std::memory_order_relaxed);
    unmod_normalized_.store(normalized_of_index(i), std::memory_order_relaxed);
    update_current();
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
