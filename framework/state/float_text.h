#pragma once
// The float text of the state document: the shortest decimal text that reads back to the same
// 32-bit float, in plain notation for decimal exponents -6 to 12 and exponent notation otherwise.

#include <string>

namespace pv {

// Appends the text of `v`; a value that is infinite or not a number is written as null, which
// JSON can hold and a load refuses.
void append_f32_json(std::string& out, float v);

inline std::string f32_json_text(float v) {
    std::string s;
    append_f32_json(s, v);
    return s;
}

} // namespace pv
