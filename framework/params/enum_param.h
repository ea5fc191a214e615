#pragma once
// A choice parameter over a fixed list of variants addressed by index; normalized value
// index / (count - 1). Thread rules as in parameter.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/params/parameter.h"

namespace pv {

struct EnumVariant {
    std::string_view id;           // stable, stored in saved states ("low_shelf")
    std::string_view display_name; // shown to hosts and typed back ("Low Shelf")
};

class EnumParameter final : public Parameter {
public:
    // `variants` must outlive the parameter (a static table) and hold at least one entry.
    EnumParameter(std::string name, std::span<const EnumVariant> variants, int32_t default_index);

    std::span<const EnumVariant> variants() const { return variants_; }
    int32_t variant_count() const { return static_cast<int32_t>(variants_.size()); }
    int32_t default_index() const { return default_index_; }

    // Current index, modulation included: what the engine reads.
    int32_t plain() const { return static_cast<int32_t>(current().plain); }
    int32_t index() const { return plain(); }
    int32_t unmodulated_plain() const { return static_cast<int32_t>(unmodulated().plain); }
    template <typename E>
    E get() const {
        return static_cast<E>(plain());
    }

    // round(clamp(n, 0, 1) * (count - 1)), halves away from zero; and back.
    int32_t index_of(float normalized) const;
    float normalized_of_index(int32_t index) const;

    // Sets the unmodulated index (a state load), clamped into range; current follows.
    void set_index(int32_t index);

    // Parameter
    std::string_view unit() const override { return {}; }
    uint32_t step_count() const override { return static_cast<uint32_t>(variants_.size() - 1); }
    float default_normalized() const override { return normalized_of_index(default_index_); }
    double plain_of_normalized(float normalized) const override { return index_of(normalized); }
    float normalized_of_plain(double plain) const override;
    void set_normalized(float normalized) override;
    std::string text_with_unit(float normalized) const override;
    std::string text_without_unit(float normalized) const override;
    std::optional<float> normalized_of_text(std::string_view text) const override;

private:
    std::span<const EnumVariant> variants_;
    int32_t default_index_;
};

} // namespace pv
