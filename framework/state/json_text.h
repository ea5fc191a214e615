#pragma once
// Private to framework/state: what nlohmann accepts but our texts may not hold.

#include <string_view>

namespace pv {

// nlohmann skips a leading byte order mark and takes a NUL byte for the end of its input; a text
// with either is refused before it is parsed.
inline bool json_text_allowed(std::string_view text) {
    if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xEF)
        return false;
    return text.find('\0') == std::string_view::npos;
}

} // namespace pv
