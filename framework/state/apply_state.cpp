/*
 * Moves parameter values between a listing and the tagged values of a saved document. Saving picks
 * the tag by parameter kind and files the value under the entry's id; loading looks each stored id
 * up in the listing and lets apply_value decide whether the value fits. load_state_text reads the
 * whole text first and hands the result to apply_loaded_state, which sets the parameters before it
 * runs the caller's steps. Nothing is kept here between calls.
 */
#include "framework/state/apply_state.h"

#include "framework/params/listing.h"
#include "framework/state/state_reader.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace pv {

std::map<std::string, SavedParamValue> save_params(std::span<const ParamEntry> listing) {
    std::map<std::string, SavedParamValue> out;
    for (const ParamEntry& e : listing) {
        if (const FloatParameter* f = e.as_float()) {
            out.insert_or_assign(e.id, SavedParamValue::f32(f->unmodulated_plain()));
        } else if (const BoolParameter* b = e.as_bool()) {
            out.insert_or_assign(e.id, SavedParamValue::boolean(b->unmodulated_plain()));
        } else if (const EnumParameter* en = e.as_enum()) {
            const auto variants = en->variants();
            const int32_t last = static_cast<int32_t>(variants.size()) - 1;
            // The clamp keeps the subscript below inside the variants: with three of them, a
            // reading of 7 is saved as variant 2.
            const int32_t index = std::clamp(en->unmodulated_plain(), int32_t{0}, last);
            out.insert_or_assign(e.id, SavedParamValue::string(std::string(variants[index].id)));
        }
    }
    return out;
}

namespace {

// Sets one parameter from one stored value; answers whether the value was taken.
bool apply_value(const ParamEntry& e, const SavedParamValue& v) {
    if (FloatParameter* f = e.as_float()) {
        const float* x = v.as_f32();
        if (x == nullptr || !std::isfinite(*x))
            return false;
        f->load_plain(*x);
        return true;
    }
    if (BoolParameter* b = e.as_bool()) {
        const bool* on = v.as_bool();
        if (on == nullptr)
            return false;
        b->set_plain(*on);
        return true;
    }
    if (EnumParameter* en = e.as_enum()) {
        const auto variants = en->variants();
        if (const std::string* id = v.as_string()) {
            // The id is compared rather than a position, so a text saved before the variants were
            // reordered still finds its variant.
            for (size_t i = 0; i < variants.size(); ++i) {
                if (variants[i].id == *id) {
                    en->set_index(static_cast<int32_t>(i));
                    return true;
                }
            }
            return false;
        }
        if (const int32_t* index = v.as_i32()) {
            if (*index < 0 || *index >= en->variant_count())
                return false;
            en->set_index(*index);
            return true;
        }
    }
    return false;
}

} // namespace

ParamLoadResult apply_saved_params(std::span<const ParamEntry> listing, const SavedState& state) {
    std::map<std::string_view, uint32_t> by_id;
    // Keys are views of the listing's ids, so the map must not outlive the listing; emplace keeps
    // the first position if an id occurs twice.
    for (uint32_t i = 0; i < listing.size(); ++i)
        by_id.emplace(listing[i].id, i);

    ParamLoadResult result;
    for (const auto& [id, value] : state.params) {
        const auto it = by_id.find(id);
        if (it == by_id.end())
            continue;
        // Recorded before the value is tried, so a parameter whose value is refused still reaches
        // the reprepare step.
        result.named.push_back(it->second);
        if (apply_value(listing[it->second], value))
            result.set.push_back(it->second);
    }
    return result;
}

bool apply_loaded_state(std::span<const ParamEntry> listing, const SavedState& state,
                        const StateLoadSteps& steps) {
    const ParamLoadResult loaded = apply_saved_params(listing, state);
    if (steps.load_persisted_fields)
        steps.load_persisted_fields(state.fields);
    // Runs after both the parameters and the persisted fields are in place, so that it works from
    // the loaded values.
    if (steps.reprepare)
        steps.reprepare(loaded.named);
    if (steps.notify_editor)
        steps.notify_editor();
    return true;
}

bool load_state_text(std::span<const ParamEntry> listing, std::string_view bytes,
                     const StateLoadSteps& steps) {
    const std::optional<SavedState> state = read_state_json(bytes);
    if (!state)
        return false;
    return apply_loaded_state(listing, *state, steps);
}

} // namespace pv
