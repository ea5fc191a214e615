#pragma once
// Writes a `SavedState` as its exact document text: compact, members "version", "params",
// "fields" in that order, map entries in byte order of their keys.

#include "framework/state/saved_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The text of a failed save; callers drop it without showing or logging it.
inline constexpr std::string_view STATE_FORMAT_FAILURE = "Could not format as JSON";

// The document's bytes, or nothing when memory runs out while writing.
std::optional<std::string> write_state_document(const SavedState& state) noexcept;

// Appends `text` as a JSON string: quotation mark and reverse solidus escaped, \b \t \n \f \r,
// \u00xx (lower-case hex) for every other byte below 32, every other byte unchanged.
void append_json_string(std::string& out, std::string_view text);

} // namespace pv
