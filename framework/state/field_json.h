#pragma once
// Reading the JSON text of one persisted field, with the document's own rules on what may stand
// around it: white space only, no byte order mark, no NUL byte.

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace pv {

// The parsed value, or nothing when the text is no single JSON value.
std::optional<nlohmann::json> parse_field_json(std::string_view text) noexcept;

} // namespace pv
