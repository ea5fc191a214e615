#include "framework/params/format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace pv {

namespace {

std::string fixed(double value, int decimals) {
    // to_chars rather than printf: a host may switch the C locale to one with a decimal comma.
    // Room for any double: up to 309 integer digits, the sign, the point and the decimals.
    const int places = decimals > 0 ? decimals : 0;
    std::string text(static_cast<std::size_t>(places) + 320, '\0');
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::fixed, places);
    if (ec != std::errc())
        return {};
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string format_hz_or_khz(float value, int decimals) {
    if (value < 1000.0f)
        return fixed(value, decimals) + " Hz";
    return fixed(value / 1000.0f, decimals > 1 ? decimals : 1) + " kHz";
}

std::string format_fixed_decimals(float value, int decimals) {
    const float scale = std::pow(10.0f, static_cast<float>(decimals));
    if (std::round(value * scale) / scale == 0.0f)
        return fixed(0.0, decimals); // never "-0.0"
    std::string text = fixed(value, decimals);
    // The single-precision test above and the exact decimal rounding may disagree right at a
    // half (-0.005f is just below 0.005 in magnitude): a text of zeros still carries no sign.
    if (!text.empty() && text.front() == '-' &&
        text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string format_shortest(float value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

int decimals_from_step(float step) {
    const float s = std::round(step * 1e6f) / 1e6f;
    if (s >= 1.0f)
        return 0;
    if (10.0f * s >= 1.0f)
        return 1;
    if (100.0f * s >= 1.0f)
        return 2;
    if (1000.0f * s >= 1.0f)
        return 3;
    if (10000.0f * s >= 1.0f)
        return 4;
    if (100000.0f * s >= 1.0f)
        return 5;
    return 0;
}

std::string_view trim_text(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<float> parse_float_text(std::string_view text) {
    // from_chars takes no leading '+'; a sign after it would be a second sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return std::nullopt;
    }
    // A number starts with a digit or a point after its sign; from_chars would also take the
    // words inf, infinity and nan, which are no decimal numbers.
    const std::size_t body = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() <= body || !(is_digit(text[body]) || text[body] == '.'))
        return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Beyond single precision: read wider and let the conversion give infinity or zero.
        double wide = 0.0;
        auto [wptr, wec] = std::from_chars(first, last, wide, std::chars_format::general);
        if (wec != std::errc() || wptr != last)
            return std::nullopt;
        value = static_cast<float>(wide);
        ptr = wptr;
        ec = wec;
    }
    if (ec != std::errc() || ptr != last || std::isnan(value))
        return std::nullopt;
    return value;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace pv
