#pragma once
// Saving a parameter listing into a document and applying a document that was read back.
// Host main thread (CLAP) or GUI thread (VST3); values are read and stored one by one through the
// parameters' atomic cells, without a lock, while the audio thread may be processing.

#include "framework/state/saved_state.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ParamEntry; // one entry of the parameter listing (framework/params)

// One entry per listed parameter under its string id: "f32" with the unmodulated plain value for
// float parameters, "bool" for bool parameters, "string" with the id of the selected variant for
// enum parameters. Each value is read with one atomic load.
std::map<std::string, SavedParamValue> save_params(std::span<const ParamEntry> listing);

struct ParamLoadResult {
    // Positions in the listing of every parameter that the document names, in key order, also
    // those whose value was skipped: their smoothers are reset once AudioSettings exist.
    std::vector<uint32_t> named;
    // Positions whose value the document set.
    std::vector<uint32_t> set;
};

// Sets the listed parameters that the document names, in key order. A float takes an "f32"
// number unchanged (no clamping, no snapping); a bool takes "bool"; an enum takes "string" equal
// to a variant id byte for byte, or "i32" as a variant index. Skipped silently: ids that name no
// parameter, other pairings of kinds, texts that are no variant id, indices outside the variants,
// and "f32" values that are not finite (saved again they would be null, which no load reads).
// Smoothers are left alone here.
ParamLoadResult apply_saved_params(std::span<const ParamEntry> listing, const SavedState& state);

// The steps of a load that belong to the plug-in and to the wrappers, in the order they run.
struct StateLoadSteps {
    // The parameter set's load_persisted_fields.
    std::function<void(const PersistedFields& fields)> load_persisted_fields;
    // When AudioSettings exist: reset the smoothers of `named` and re-prepare under the plug-in
    // lock (ProcessDriver::reprepare_after_load). Does nothing without AudioSettings.
    std::function<void(std::span<const uint32_t> named)> reprepare;
    // The editor's all-values-changed notice and the resize request, in the wrapper's form.
    std::function<void()> notify_editor;
};

// Applies a document that has been read: the parameters, then each step that is set. Answers
// true; inside a document that reads, nothing fails.
bool apply_loaded_state(std::span<const ParamEntry> listing, const SavedState& state,
                        const StateLoadSteps& steps);

// Reads the whole text first; an unreadable one answers false and changes nothing (no step
// runs). Otherwise applies it and answers true.
bool load_state_text(std::span<const ParamEntry> listing, std::string_view bytes,
                     const StateLoadSteps& steps);

} // namespace pv
