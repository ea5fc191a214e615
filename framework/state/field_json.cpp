/*
 * Turns one field's text into a JSON value; a refused text, a failed parse and a thrown exception
 * all end as an empty optional.
 */
#include "framework/state/field_json.h"

#include "framework/state/json_text.h"

namespace pv {

std::optional<nlohmann::json> parse_field_json(std::string_view text) noexcept {
    if (!json_text_allowed(text))
        return std::nullopt;
    try {
        nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
        if (value.is_discarded())
            return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace pv
