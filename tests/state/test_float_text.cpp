/*
 * Checks the JSON text of a float in two ways: against a table of chosen values and, for random
 * bit patterns, against a reference built with printf and strtof. The reference finds the shortest
 * decimal that reads back to the same float. The random test then compares digit count, decimal
 * value and choice of notation with it. The generator has a fixed seed, so a failure can be
 * repeated.
 */
#include "framework/state/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace pv {
namespace {

// Integers up to exponent 12 are padded with zeros and end in ".0". The float nearest 123456790 is
// really 123456792, but the eight digits 12345679 already identify it, so a zero fills the last
// place.
TEST(FloatText, Table) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-18.0f, "-18.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {126.875f, "126.875"},
        {1e-7f, "1e-7"},
        {3e13f, "3e+13"},
        {inf, "null"},
        {-inf, "null"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {60.0f, "60.0"},
        {16000.0f, "16000.0"},
        {1.0f, "1.0"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e+13"},
        {2.5e13f, "2.5e+13"},
        {12.5f, "12.5"},
        {0.2f, "0.2"},
        {0.35355338f, "0.35355338"},
        {0.00012f, "0.00012"},
        {1.5e-6f, "0.0000015"},
        {-1.5e-7f, "-1.5e-7"},
        {30.0f, "30.0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {16777216.0f, "16777216.0"},
        {123456790.0f, "123456790.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f32_json_text(c.value), c.text) << "bits " << std::bit_cast<uint32_t>(c.value);
}

// Independent reference: the correctly rounded decimal of each length from printf, and its
// neighbours in the last digit, until one reads back to the same float.
std::string reference_digits(float v, int& length) {
    const double d = static_cast<double>(v);
    // Nine significant digits identify any float, so the loop needs no more. The format counts
    // digits after the point, hence n - 1.
    for (int n = 1; n <= 9; ++n) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", n - 1, d);
        if (std::strtof(buf, nullptr) == v) {
            length = n;
            return buf;
        }
        // The nearest n-digit decimal may miss while a neighbour hits (just above a power of 2).
        const double ulp =
            std::pow(10.0, std::floor(std::log10(std::fabs(std::strtod(buf, nullptr)))) - (n - 1));
        // The step is one unit in the last digit: for 0.35 with n = 2 it is 0.01.
        for (double step : {ulp, -ulp}) {
            std::snprintf(buf, sizeof buf, "%.*e", n - 1, std::strtod(buf, nullptr) + step);
            if (std::strtof(buf, nullptr) == v) {
                length = n;
                return buf;
            }
            // buf now holds the upper neighbour. Without this reset, subtracting the step would
            // only lead back to the middle value.
            std::snprintf(buf, sizeof buf, "%.*e", n - 1, d);
        }
    }
    length = 0;
    return {};
}

// Counts from the first to the last nonzero digit, so padding does not matter: "0.0000015" gives 2
// and "123456790.0" gives 8.
int significant_digits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e')
            break;
        if (c >= '0' && c <= '9')
            digits += c;
    }
    const auto first = digits.find_first_not_of('0');
    const auto last = digits.find_last_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(last - first + 1);
}

TEST(FloatText, ShortestRoundTripAgainstReference) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        const float v = std::bit_cast<float>(bits(rng));
        if (!std::isfinite(v) || v == 0.0f)
            continue;
        const std::string text = f32_json_text(v);
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
        int ref_len = 0;
        const std::string ref = reference_digits(v, ref_len);
        ASSERT_GT(ref_len, 0);
        EXPECT_EQ(significant_digits(text), ref_len) << text << " vs " << ref;
        // Two spellings of one decimal give the same double, while different decimals that share a
        // float do not. This also checks that the right one of several equally short decimals was
        // chosen.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(ref.c_str(), nullptr))
            << text << " vs " << ref;

        // Plain notation exactly when the decimal exponent lies from -6 to 12.
        const int exp10 = std::atoi(ref.c_str() + ref.find('e') + 1);
        const bool plain = text.find('e') == std::string::npos;
        EXPECT_EQ(plain, exp10 >= -6 && exp10 <= 12) << text;
        if (plain) {
            EXPECT_NE(text.find('.'), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace pv
