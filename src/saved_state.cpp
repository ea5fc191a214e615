/*
 * Turns the parameter set into a saved document and applies such a document back. Saving gathers
 * the listed parameter values and the editor window size into a SavedState, which the framework
 * writes as text. Loading hands the framework a set of steps made by eq_load_steps, through which
 * it reaches this plug-in's persisted fields and the wrapper's two hooks.
 */
#include "src/saved_state.h"

#include "framework/state/field_json.h"
#include "framework/state/state_writer.h"

#include <limits>
#include <new>

namespace pv {

namespace {

// The first step holds `params` by reference, so the steps must not outlive it. The two hooks are
// moved in.
StateLoadSteps eq_load_steps(EqParams& params,
                             std::function<void(std::span<const uint32_t>)> reprepare,
                             std::function<void()> notify_editor) {
    return {
        [&params](const PersistedFields& fields) { load_persisted_fields(params, fields); },
        std::move(reprepare),
        std::move(notify_editor),
    };
}

std::optional<WindowSize> read_editor_size(std::string_view text) {
    const std::optional<nlohmann::json> doc = parse_field_json(text);
    if (!doc || !doc->is_object())
        return std::nullopt;
    const auto size = doc->find("size");
    if (size == doc->end() || !size->is_array() || size->size() != 2)
        return std::nullopt;
    uint32_t wh[2];
    for (int i = 0; i < 2; ++i) {
        const nlohmann::json& v = (*size)[i];
        // Negative numbers and fractions such as 800.0 are not unsigned integers and fail here.
        // The 64-bit comparison comes before the narrowing, since 4294967296 would otherwise
        // become 0.
        if (!v.is_number_unsigned() || v.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        wh[i] = static_cast<uint32_t>(v.get<uint64_t>());
    }
    return WindowSize{wh[0], wh[1]};
}

// A band keeps no persisted fields of its own; the entries under its suffix are ignored.
void load_band_fields(BandParams&, const PersistedFields&) {}

} // namespace

// Values come from `listing` and the window size from `params`, so both must belong to the same
// parameter set.
SavedState build_plugin_state(const EqParams& params, std::span<const ParamEntry> listing) {
    SavedState state;
    state.version = STATE_VERSION;
    state.params = save_params(listing);
    state.fields = save_persisted_fields(params);
    return state;
}

SavedState build_plugin_state(EqParams& params) {
    const std::vector<ParamEntry> listing = list_parameters(params);
    return build_plugin_state(params, listing);
}

std::optional<std::string> write_state_json(const EqParams& params,
                                            std::span<const ParamEntry> listing) {
    // Running out of memory while building or writing the document becomes an empty answer instead
    // of an exception.
    try {
        return write_state_document(build_plugin_state(params, listing));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<std::string> write_state_json(EqParams& params) {
    try {
        return write_state_document(build_plugin_state(params));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

PersistedFields save_persisted_fields(const EqParams& params) {
    PersistedFields fields;
    try {
        // Width and height come from one reading, so they belong together. A window of 800 by 600
        // gives {"size":[800,600]}.
        const WindowSize size = params.editor_state->size();
        fields.emplace(EDITOR_STATE_KEY, "{\"size\":[" + std::to_string(size.width) + "," +
                                             std::to_string(size.height) + "]}");
    } catch (const std::bad_alloc&) {
        // Dropping the field here lets the save go on with the parameters alone.
        fields.clear();
    }
    return fields;
}

void load_persisted_fields(EqParams& params, const PersistedFields& fields) {
    for (const auto& [key, text] : fields) {
        if (key != EDITOR_STATE_KEY)
            continue;
        // Text that does not read leaves the current window size in place.
        if (const std::optional<WindowSize> size = read_editor_size(text))
            params.editor_state->set_size(*size);
    }
    // Each band gets the keys that end in its number, without the suffix: "x_2" reaches band 2 as
    // "x". A key like "x_12" matches no band, because the underscore is part of the suffix.
    for (int n = 1; n <= kBandCount; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        PersistedFields band_fields;
        for (const auto& [key, text] : fields)
            if (auto stripped = strip_band_suffix(suffix, key, text))
                band_fields.insert_or_assign(std::move(stripped->first),
                                             std::move(stripped->second));
        load_band_fields(params.bands[n - 1], band_fields);
    }
}

std::optional<std::pair<std::string, std::string>>
strip_band_suffix(std::string_view suffix, std::string_view key, std::string_view value) {
    if (!key.ends_with(suffix))
        return std::nullopt;
    // The match above ensures the key is at least as long as the suffix, so the subtraction cannot
    // wrap. A key equal to the suffix gives an empty name.
    return std::pair{std::string(key.substr(0, key.size() - suffix.size())), std::string(value)};
}

bool apply_loaded_state(EqParams& params, std::span<const ParamEntry> listing,
                        const SavedState& state,
                        std::function<void(std::span<const uint32_t>)> reprepare,
                        std::function<void()> notify_editor) {
    // The three arguments select the framework's overload, so this is not a call to itself.
    return apply_loaded_state(
        listing, state, eq_load_steps(params, std::move(reprepare), std::move(notify_editor)));
}

bool load_state_json(EqParams& params, std::span<const ParamEntry> listing, std::string_view bytes,
                     std::function<void(std::span<const uint32_t>)> reprepare,
                     std::function<void()> notify_editor) {
    // The framework parses the bytes itself, and the steps are the same ones that
    // apply_loaded_state uses, so both ways of loading treat the persisted fields alike.
    return load_state_text(listing, bytes,
                           eq_load_steps(params, std::move(reprepare), std::move(notify_editor)));
}

} // namespace pv
