#pragma once
// The equalizer's saved state: the document of its 90 parameters and its one persisted field,
// "editor-state", the editor window size. Host main thread (CLAP) or GUI thread (VST3).

#include "framework/state/apply_state.h"
#include "framework/state/saved_state.h"
#include "src/params.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

inline constexpr std::string_view STATE_VERSION = "1.2.0";
inline constexpr std::string_view EDITOR_STATE_KEY = "editor-state";

// Every listed parameter by one atomic load of its unmodulated value, the persisted fields and
// the version. `listing` is what the framework indexed; the overload without it lists `params`.
SavedState build_plugin_state(const EqParams& params, std::span<const ParamEntry> listing);
SavedState build_plugin_state(EqParams& params);

// The document's bytes, or nothing for a failed save (its text STATE_FORMAT_FAILURE is dropped
// by the callers, which answer false or kResultFalse).
std::optional<std::string> write_state_json(const EqParams& params,
                                            std::span<const ParamEntry> listing);
std::optional<std::string> write_state_json(EqParams& params);

// "editor-state" -> {"size":[w,h]} (the size read at once); left out if it cannot be written.
PersistedFields save_persisted_fields(const EqParams& params);

// "editor-state", when it reads as an object whose "size" is an array of exactly two unsigned
// 32-bit integers, becomes the window size in one store (no minimum or maximum applied); any
// other text of it, and every other key, is ignored. Band-suffixed keys go to their band.
void load_persisted_fields(EqParams& params, const PersistedFields& fields);

// The key without `suffix`, with a copy of the value, when the key ends with it.
std::optional<std::pair<std::string, std::string>>
strip_band_suffix(std::string_view suffix, std::string_view key, std::string_view value);

// The plug-in's apply: the framework's apply with this parameter set's persisted fields. The
// two hooks are the wrapper's (re-preparation once AudioSettings exist; editor notice and
// resize request). Answers true.
bool apply_loaded_state(EqParams& params, std::span<const ParamEntry> listing,
                        const SavedState& state,
                        std::function<void(std::span<const uint32_t>)> reprepare = {},
                        std::function<void()> notify_editor = {});

// Reads and applies a document; false (nothing changed, no hook called) when it does not read.
bool load_state_json(EqParams& params, std::span<const ParamEntry> listing, std::string_view bytes,
                     std::function<void(std::span<const uint32_t>)> reprepare = {},
                     std::function<void()> notify_editor = {});

} // namespace pv
