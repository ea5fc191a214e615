/*
 * Writes a float as JSON text by taking the shortest scientific form apart into digits and a
 * decimal exponent, then laying them out again in plain or exponent notation.
 */
#include "framework/state/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pv {

void append_f32_json(std::string& out, float v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // signbit also catches negative zero, which a comparison with 0 would miss; it comes out as
    // "-0.0".
    if (std::signbit(v))
        out += '-';
    const float mag = std::fabs(v);
    if (mag == 0.0f) {
        out += "0.0";
        return;
    }

    // Shortest round trip, nearest to the exact value among equally short candidates:
    // "d[.ddd]e(+|-)XX".
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
    const char* end = res.ptr;
    const char* e_pos = buf;
    while (e_pos < end && *e_pos != 'e')
        ++e_pos;

    char digits[16];
    int n = 0;
    for (const char* p = buf; p < e_pos; ++p)
        if (*p != '.')
            digits[n++] = *p;
    while (n > 1 && digits[n - 1] == '0')
        --n;

    int exp10 = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(e_pos + 1 + (e_pos[1] == '+' ? 1 : 0), end, exp10);

    // With n digits: 1500 has digits 15 and exponent 3, giving "1500.0"; 12.5 has 125 and 1,
    // giving "12.5"; 0.0625 has 625 and -2, giving "0.0625".
    if (exp10 >= -6 && exp10 <= 12) {
        if (exp10 >= n - 1) {
            out.append(digits, n);
            out.append(static_cast<size_t>(exp10 - n + 1), '0');
            out += ".0";
        } else if (exp10 >= 0) {
            out.append(digits, exp10 + 1);
            out += '.';
            out.append(digits + exp10 + 1, n - exp10 - 1);
        } else {
            out += "0.";
            out.append(static_cast<size_t>(-exp10 - 1), '0');
            out.append(digits, n);
        }
        return;
    }

    out += digits[0];
    if (n > 1) {
        out += '.';
        out.append(digits + 1, n - 1);
    }
    out += exp10 < 0 ? "e-" : "e+";
    char ebuf[8];
    const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, std::abs(exp10));
    out.append(ebuf, er.ptr);
}

} // namespace pv
