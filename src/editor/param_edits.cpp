#include "src/editor/param_edits.h"

#include "framework/log/logger.h"
#include "framework/params/param_hash.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pv {

namespace {

// param_hash of "{field}_{band number}", computed without building the text.
uint32_t band_param_hash(std::string_view field, std::size_t band_index) {
    uint32_t h = 0;
    for (char c : field)
        h = h * 31u + static_cast<uint8_t>(c);
    h = h * 31u + static_cast<uint8_t>('_');
    h = h * 31u + static_cast<uint8_t>('1' + band_index); // band numbers 1..8 are one digit
    return h & 0x7FFFFFFFu;
}

} // namespace

uint32_t param_id(const EqParams& params, const Parameter& p) {
    static_assert(kBandCount <= 9);
    for (std::size_t i = 0; i < params.bands.size(); ++i) {
        const BandParams& b = params.bands[i];
        // The host order and ids of the parameter listing.
        const std::array<std::pair<const Parameter*, std::string_view>, kBandParamCount> fields{{
            {&b.en, "en"},
            {&b.freq, "freq"},
            {&b.gain, "gain"},
            {&b.q, "q"},
            {&b.shape, "shape"},
            {&b.mode, "mode"},
            {&b.slope, "slope"},
            {&b.dyn, "dyn"},
            {&b.thresh, "thresh"},
            {&b.solo, "solo"},
            {&b.split, "split"},
        }};
        for (const auto& [param, field] : fields)
            if (param == &p)
                return band_param_hash(field, i);
    }
    if (&p == &params.out_gain)
        return param_hash("out_gain");
    if (&p == &params.bypass)
        return param_hash("bypass");
    fatal_invariant("the editor edits a parameter outside its parameter set");
}

double normalized_on_off(bool on) {
    return on ? 1.0 : 0.0;
}

double normalized_plain(const FloatParameter& p, float plain) {
    return p.range().normalize(plain);
}

double normalized_index(const EnumParameter& p, int32_t index) {
    const int32_t last = p.variant_count() - 1;
    if (last <= 0)
        return 0.0;
    return std::clamp(static_cast<double>(index) / static_cast<double>(last), 0.0, 1.0);
}

void ParamEdits::set_on(const BoolParameter& p, bool on) {
    gui::edit_normalized(context_, param_id(params_, p), normalized_on_off(on));
}

void ParamEdits::set_plain(const FloatParameter& p, float plain) {
    gui::edit_normalized(context_, param_id(params_, p), normalized_plain(p, plain));
}

void ParamEdits::set_index(const EnumParameter& p, int32_t index) {
    gui::edit_normalized(context_, param_id(params_, p), normalized_index(p, index));
}

void ParamEdits::begin(const Parameter& p) {
    context_.begin_edit(param_id(params_, p));
}

void ParamEdits::set_normalized(const Parameter& p, double normalized) {
    context_.set_normalized(param_id(params_, p), normalized);
}

void ParamEdits::end(const Parameter& p) {
    context_.end_edit(param_id(params_, p));
}

void switch_off(ParamEdits& edits, const BandParams& band) {
    edits.set_on(band.solo, false);
    edits.set_on(band.en, false);
}

} // namespace pv
