#pragma once
// The strict reader of a state document. The whole text is read before anything is applied;
// a document that breaks any rule gives nothing, and the reason is neither shown nor logged.

#include "framework/state/saved_state.h"

#include <optional>
#include <string_view>

namespace pv {

// Rules: JSON in UTF-8 with only blank, tab, line feed or carriage return around it; the top
// level an object with "params" (object) and "fields" (object of texts), optionally "version"
// (a text); each of these three at most once, other members skipped. Each "params" value is an
// object with exactly one of "f32" (any number), "i32" (an integer without fraction or exponent
// in the signed 32-bit range), "bool" or "string". A repeated params id or fields key: the later
// entry wins.
std::optional<SavedState> read_state_json(std::string_view bytes) noexcept;

} // namespace pv
