#pragma once
// Value texts of float parameters and the parsing of typed texts. Host and editor threads only:
// these allocate and must never run on the audio thread.

#include <optional>
#include <string>
#include <string_view>

namespace pv {

// "<x with d decimals> Hz" below 1000, else "<x / 1000 with max(d, 1) decimals> kHz".
std::string format_hz_or_khz(float value, int decimals);
// x with d decimals; whatever rounds (halves away from zero) to zero reads as a positive zero.
std::string format_fixed_decimals(float value, int decimals);
// The shortest text that reads back as the same float.
std::string format_shortest(float value);
// Decimals that show a step: 0 for steps >= 1, 1 for >= 0.1, ... 5 for >= 0.00001, else 0.
int decimals_from_step(float step);

// A value-to-text function with its decimals. `carries_unit` means its text already ends in
// the unit (so the text with unit adds none).
struct Formatter {
    std::string (*format)(float value, int decimals) = nullptr;
    int decimals = 0;
    bool carries_unit = false;

    explicit operator bool() const { return format != nullptr; }
    std::string operator()(float value) const { return format(value, decimals); }
};

inline constexpr Formatter hz_or_khz_formatter(int decimals) {
    return {format_hz_or_khz, decimals, true};
}
inline constexpr Formatter fixed_decimals_formatter(int decimals) {
    return {format_fixed_decimals, decimals, false};
}

// Removes leading and trailing ASCII white space.
std::string_view trim_text(std::string_view text);
// A whole text as a decimal float (optional sign, digits, fraction, exponent). The words inf
// and nan are refused; a number beyond single but within double precision reads as infinite or
// zero, one beyond double precision is refused.
std::optional<float> parse_float_text(std::string_view text);
// True when `a` equals `b` ignoring ASCII letter case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

} // namespace pv
