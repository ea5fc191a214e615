/*
 * Answers a VST3 host's queries about parameters and units from the listing, keeping no state of
 * its own. Parameters are enumerated by position, which hands out each one's hash as its id, and
 * the value queries then look that hash up. Functions returning a result code write their output
 * only on success.
 */
#include "framework/params/vst3_answers.h"

namespace pv {

// The first unit whose name equals the group wins; an empty or unmatched group falls back to the
// root unit.
int32_t vst3_unit_of(const ParamEntry& entry, std::span<const Vst3UnitInfo> units) {
    if (entry.group.empty())
        return kVst3RootUnitId;
    for (const Vst3UnitInfo& u : units)
        if (u.name == entry.group)
            return u.id;
    return kVst3RootUnitId;
}

Vst3Result vst3_param_info(const ParamListing& listing, std::span<const Vst3UnitInfo> units,
                           int32_t index, Vst3ParamInfo& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= listing.size())
        return Vst3Result::invalid_argument;
    const ParamEntry& e = listing[static_cast<std::size_t>(index)];
    const Parameter& p = *e.param;
    out.id = listing.hash_at(static_cast<std::size_t>(index));
    out.title = p.name();
    out.short_title = p.name();
    out.units = std::string(p.unit());
    out.step_count = static_cast<int32_t>(p.step_count());
    out.default_normalized = p.default_normalized();
    out.unit_id = vst3_unit_of(e, units);
    out.flags = kVst3CanAutomate;
    return Vst3Result::ok;
}

Vst3Result vst3_unit_info(std::span<const Vst3UnitInfo> units, int32_t index, Vst3UnitInfo& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= units.size())
        return Vst3Result::invalid_argument;
    out = units[static_cast<std::size_t>(index)];
    return Vst3Result::ok;
}

Vst3Result vst3_string_by_value(const ParamListing& listing, uint32_t id, double normalized,
                                std::string& out) {
    const ParamEntry* e = listing.find(id);
    if (e == nullptr)
        return Vst3Result::invalid_argument;
    // The unit is reported apart in vst3_param_info, hence the text without it; a formatter that
    // carries its own unit still includes it.
    out = e->param->text_without_unit(static_cast<float>(normalized));
    return Vst3Result::ok;
}

Vst3Result vst3_value_by_string(const ParamListing& listing, uint32_t id, std::string_view text,
                                double& out) {
    const ParamEntry* e = listing.find(id);
    if (e == nullptr)
        return Vst3Result::invalid_argument;
    const std::optional<float> n = e->param->normalized_of_text(text);
    // A known parameter with unreadable text gives result_false, which tells it apart from an
    // unknown id.
    if (!n)
        return Vst3Result::result_false;
    out = *n;
    return Vst3Result::ok;
}

double vst3_normalized_to_plain(const ParamListing& listing, uint32_t id, double normalized) {
    const ParamEntry* e = listing.find(id);
    // Bools and unknown ids pass through unrounded, so 0.3 stays 0.3, while an enum yields its
    // variant index and a float its snapped plain value.
    if (e == nullptr || e->kind == ParamKind::bool_param)
        return normalized;
    return e->param->plain_of_normalized(static_cast<float>(normalized));
}

double vst3_plain_to_normalized(const ParamListing& listing, uint32_t id, double plain) {
    const ParamEntry* e = listing.find(id);
    // Must skip the same cases as vst3_normalized_to_plain, or a round trip would not return the
    // same number for them.
    if (e == nullptr || e->kind == ParamKind::bool_param)
        return plain;
    return e->param->normalized_of_plain(plain);
}

double vst3_normalized_value(const ParamListing& listing, uint32_t id) {
    const ParamEntry* e = listing.find(id);
    // Modulation is included in this value; an unknown id reads as the midpoint, since no error
    // can be returned here.
    return e == nullptr ? 0.5 : e->param->normalized();
}

} // namespace pv
