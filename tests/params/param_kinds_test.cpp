// The framework's parameter kinds on their own: mappings, texts, parsing, smoothing, modulation,
// numeric ids and the listing lookup.

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "framework/params/bool_param.h"
#include "framework/params/enum_param.h"
#include "framework/params/float_param.h"
#include "framework/params/format.h"
#include "framework/params/listing.h"
#include "framework/params/param_hash.h"

namespace pv {
namespace {

// Builds a parameter without a formatter, so its text comes from the step and the " dB" unit.
// Unless a style is given, a new value is reached at the next sample.
FloatParameter make_float(FloatRange range, float def, float step = 0.0f,
                          SmoothingStyle style = SmoothingStyle::none) {
    return FloatParameter(FloatParamConfig{.name = "P",
                                           .default_value = def,
                                           .range = range,
                                           .step = step,
                                           .unit = " dB",
                                           .formatter = {},
                                           .smoothing = style,
                                           .smoothing_ms = 15.0f});
}

TEST(FloatRange, SkewedMappingUsesSinglePrecisionInverseExponent) {
    const FloatRange freq = FloatRange::skewed(20.0f, 20000.0f, 0.25f);
    // The inverse exponent is 1 / 0.25 = 4, so the middle maps to 1/16 of the span, or 1268.75.
    EXPECT_EQ(freq.unnormalize(0.5f), 20.0f + 19980.0f / 16.0f);
    EXPECT_EQ(freq.unnormalize(0.0f), 20.0f);
    EXPECT_EQ(freq.unnormalize(1.0f), 20000.0f);
    // Out-of-range inputs clamp on both sides of the mapping.
    EXPECT_EQ(freq.unnormalize(1.5f), 20000.0f);
    EXPECT_EQ(freq.unnormalize(-0.5f), 20.0f);
    // Clamping has to come before the power: -3 lies below the minimum, and a negative base with a
    // fractional exponent would give NaN instead of 0.
    EXPECT_EQ(freq.normalize(50000.0f), 1.0f);
    EXPECT_EQ(freq.normalize(-3.0f), 0.0f);

    const FloatRange lin = FloatRange::linear(-18.0f, 18.0f);
    // (0 + 18) / 36 = 0.5, and back again 0.25 * 36 - 18 = -9.
    EXPECT_EQ(lin.normalize(0.0f), 0.5f);
    EXPECT_EQ(lin.unnormalize(0.25f), -9.0f);
}

TEST(FloatParameter, SteppedValueSnapsHalfAwayFromZeroAndStoresTheNormalizedOfTheSnap) {
    FloatParameter thresh = make_float(FloatRange::linear(-48.0f, 0.0f), -18.0f, 0.5f);
    thresh.set_normalized(0.64f); // plain -17.28
    EXPECT_EQ(thresh.plain(), -17.5f);
    EXPECT_FLOAT_EQ(thresh.normalized(), 0.6354167f);
    // Without modulation the current and the unmodulated value are the same, and both follow the
    // snap.
    EXPECT_EQ(thresh.normalized(), thresh.unmodulated_normalized());

    // The normalized inputs are written as a distance from -48 dB over the span of 48. 30.76 / 48
    // is -17.24 dB or -34.48 steps and goes to -17.0, while 30.74 / 48 is -17.26 dB or -34.52
    // steps and goes to -17.5.
    struct Case {
        float normalized;
        float plain;
    };
    // -17.25 sits exactly between two steps and goes away from zero; 1.2 clamps to the top.
    for (Case c : {Case{30.75f / 48.0f, -17.5f}, Case{30.74f / 48.0f, -17.5f},
                   Case{30.76f / 48.0f, -17.0f}, Case{1.2f, 0.0f}, Case{-1.0f, -48.0f}}) {
        thresh.set_normalized(c.normalized);
        EXPECT_EQ(thresh.plain(), c.plain) << c.normalized;
    }
}

TEST(Formatters, FixedDecimalsNeverShowANegativeZero) {
    // The sign is dropped only when every digit shown is zero: with two decimals -0.004 reads
    // "0.00", but -0.006 rounds to "-0.01".
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    for (Case c : {
             Case{-0.04f, 1, "0.0"},
             Case{-0.05f, 1, "-0.1"},
             Case{-0.0f, 1, "0.0"},
             Case{0.0f, 2, "0.00"},
             Case{-0.004f, 2, "0.00"},
             // x 100 rounds to -0.5 in single precision, yet the value lies just inside -0.005.
             Case{-0.005f, 2, "0.00"},
             Case{-0.006f, 2, "-0.01"},
             Case{0.2f, 2, "0.20"},
             Case{1.0f, 2, "1.00"},
             Case{-17.5f, 1, "-17.5"},
             Case{18.0f, 1, "18.0"},
         }) {
        EXPECT_EQ(format_fixed_decimals(c.value, c.decimals), c.text) << c.value;
    }
    // Long texts are not cut short.
    EXPECT_EQ(format_fixed_decimals(1.5f, 80), "1.5" + std::string(79, '0'));
}

TEST(Formatters, HzOrKhzSwitchesAtOneThousand) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // The unit depends on the value before rounding, hence "1000.0 Hz" for 999.96. With 0 decimals
    // the Hz text has none, but the kHz text keeps one, so 1500 reads "1.5 kHz" and not "2 kHz".
    for (Case c :
         {Case{999.96f, 1, "1000.0 Hz"}, Case{1000.0f, 1, "1.0 kHz"}, Case{60.0f, 1, "60.0 Hz"},
          Case{2500.0f, 1, "2.5 kHz"}, Case{20000.0f, 1, "20.0 kHz"}, Case{500.0f, 0, "500 Hz"},
          Case{1500.0f, 0, "1.5 kHz"}, Case{1234.5f, 2, "1.23 kHz"}}) {
        EXPECT_EQ(format_hz_or_khz(c.value, c.decimals), c.text) << c.value;
    }
}

// Hosts built on some toolkits switch the C locale to the user's; the texts must not follow it.
TEST(Formatters, TextsIgnoreAHostLocaleWithADecimalComma) {
    // Copied into a string, because later setlocale calls may overwrite the buffer that the
    // returned pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // Locale names vary between systems, so the first one that can be set is used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            comma = name;
            break;
        }
    // When no name could be set the locale has not changed, so skipping here needs no restore.
    if (comma == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Both texts are made while the comma locale is active and compared only after it has been put
    // back, so that it does not leak into other tests.
    const std::string hz = format_hz_or_khz(2500.0f, 1);
    const std::string db = format_fixed_decimals(-17.5f, 1);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(hz, "2.5 kHz") << comma;
    EXPECT_EQ(db, "-17.5") << comma;
}

TEST(Formatters, DecimalsFromStep) {
    struct Case {
        float step;
        int decimals;
    };
    // The count is how often the step must be multiplied by ten to reach at least 1: once for 0.5,
    // twice for 0.09. Steps of 1 or more need no decimals, even 2.5, and from 0.000001 downwards
    // the answer is 0 again.
    for (Case c : {Case{1.0f, 0}, Case{2.5f, 0}, Case{0.5f, 1}, Case{0.1f, 1}, Case{0.09f, 2},
                   Case{0.01f, 2}, Case{0.001f, 3}, Case{0.0001f, 4}, Case{0.00001f, 5},
                   Case{0.000001f, 0}, Case{0.0000004f, 0}}) {
        EXPECT_EQ(decimals_from_step(c.step), c.decimals) << c.step;
    }
}

TEST(Formatters, SteppedTextWithoutFormatterTakesDecimalsFromStepAndHasNoNegativeZero) {
    // The step of 0.1 is what gives the texts below their single decimal.
    FloatParameter out = make_float(FloatRange::linear(-18.0f, 18.0f), 0.0f, 0.1f);
    EXPECT_EQ(out.text_with_unit(0.5f), "0.0 dB");
    EXPECT_EQ(out.text_without_unit(0.5f), "0.0");
    // Just below the middle the snapped value is a negative zero.
    EXPECT_EQ(out.text_with_unit(0.4995f), "0.0 dB");
    EXPECT_EQ(out.text_with_unit(0.0f), "-18.0 dB");
}

TEST(TextParsing, FloatNumbers) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A number too large for a float is not refused but becomes an infinity with its sign, which
    // callers can clamp to the end of a range. The spelled-out forms of infinity and NaN are
    // refused, as are a second sign, blanks, a decimal comma and hexadecimal.
    for (Case c : {Case{"2500", 2500.0f},
                   Case{"-3.5", -3.5f},
                   Case{"+4", 4.0f},
                   Case{"1e1", 10.0f},
                   Case{".5", 0.5f},
                   Case{"5.", 5.0f},
                   Case{"1e60", inf},
                   Case{"-1e60", -inf},
                   Case{"inf", std::nullopt},
                   Case{"-inf", std::nullopt},
                   Case{"+infinity", std::nullopt},
                   Case{"-", std::nullopt},
                   Case{"", std::nullopt},
                   Case{"+", std::nullopt},
                   Case{"+-1", std::nullopt},
                   Case{"1 ", std::nullopt},
                   Case{"abc", std::nullopt},
                   Case{"1,5", std::nullopt},
                   Case{"nan", std::nullopt},
                   Case{"0x10", std::nullopt}}) {
        EXPECT_EQ(parse_float_text(c.text), c.value) << c.text;
    }
}

TEST(TextParsing, FloatTextStripsRepeatedUnitThenRefusesWhatIsNoNumber) {
    FloatParameter gain = make_float(FloatRange::linear(-18.0f, 18.0f), 0.0f);
    struct Case {
        const char* text;
        std::optional<float> normalized;
    };
    // " 9 dB " is trimmed, loses " dB" and becomes (9 + 18) / 36 = 0.75. The unit includes its
    // space and its capitals, so "9dB", "9 db" and a lone "dB" keep their letters and fail as
    // numbers. "-1e60 dB" overflows to minus infinity and is clamped to 0.
    for (Case c :
         {Case{"9", 0.75f}, Case{" 9 dB ", 0.75f}, Case{"9 dB dB", 0.75f}, Case{"40 dB", 1.0f},
          Case{"-1e60 dB", 0.0f}, Case{"-inf", std::nullopt}, Case{"9dB", std::nullopt},
          Case{"9 db", std::nullopt}, Case{"dB", std::nullopt}, Case{"nan dB", std::nullopt}}) {
        EXPECT_EQ(gain.normalized_of_text(c.text), c.normalized) << c.text;
    }
}

TEST(Smoother, LogarithmicGlideLandsExactlyOnTarget) {
    FloatParameter freq(FloatParamConfig{.name = "F",
                                         .default_value = 1000.0f,
                                         .range = FloatRange::skewed(20.0f, 20000.0f, 0.25f),
                                         .formatter = hz_or_khz_formatter(1),
                                         .smoothing = SmoothingStyle::logarithmic,
                                         .smoothing_ms = 15.0f});
    // The order matters: the reset puts the smoother at the default of 1000, load_plain then
    // changes only the parameter, and start_glide sets off from 1000 towards 2000.
    freq.reset_smoother();
    freq.load_plain(2000.0f);
    freq.start_glide(48000.0f);
    ASSERT_EQ(freq.smoother().steps_left(), 720);
    // One octave spread over 720 samples. The factor is worked out in double precision and rounded
    // once, and the check below wants the same bits.
    const float step = static_cast<float>(std::pow(2.0, 1.0 / 720.0));
    EXPECT_EQ(freq.smoother().step(), step);
    float expected = 1000.0f;
    // Covers 719 samples by repeated multiplication in single precision. The 720th is left out
    // because it returns the target itself, which hides the rounding error gathered on the way.
    for (int i = 1; i < 720; ++i) {
        expected *= step;
        ASSERT_EQ(freq.next_smoothed(), expected) << i;
    }
    EXPECT_NE(expected, 2000.0f); // the per-sample product alone would miss
    EXPECT_EQ(freq.next_smoothed(), 2000.0f);
    EXPECT_EQ(freq.next_smoothed(), 2000.0f);
    EXPECT_EQ(freq.smoother().steps_left(), 0);
}

TEST(Smoother, LinearGlideAndNoSmoothing) {
    FloatParameter gain =
        make_float(FloatRange::linear(-18.0f, 18.0f), 0.0f, 0.0f, SmoothingStyle::linear);
    gain.reset_smoother();
    gain.load_plain(6.0f);
    gain.start_glide(44100.0f);
    ASSERT_EQ(gain.smoother().steps_left(), 662); // 661.5 rounds away from zero
    // The distance over the rounded count. As in the logarithmic case the last sample is set to
    // the target and not added up.
    const float step = 6.0f / 662.0f;
    float expected = 0.0f;
    for (int i = 1; i < 662; ++i) {
        expected += step;
        ASSERT_EQ(gain.next_smoothed(), expected) << i;
    }
    EXPECT_EQ(gain.next_smoothed(), 6.0f);

    // Unsmoothed: the new value is there at the next sample.
    FloatParameter dyn = make_float(FloatRange::linear(-18.0f, 18.0f), 0.0f);
    dyn.reset_smoother();
    dyn.set_normalized(0.75f);
    dyn.start_glide(48000.0f);
    // An unsmoothed change is a glide of a single sample: its step is 0, and the value arrives
    // because the last sample lands on the target.
    EXPECT_EQ(dyn.smoother().steps_left(), 1);
    EXPECT_EQ(dyn.smoother().step(), 0.0f);
    EXPECT_EQ(dyn.next_smoothed(), 9.0f);
}

TEST(Smoother, StepCountRoundsAndSaturates) {
    const Smoother s(SmoothingStyle::linear, 15.0f);
    struct Case {
        float rate;
        uint32_t steps;
    };
    // The count is the rate times 0.015, rounded. 1e12 would give 1.5e10 steps, too many for 32
    // bits, so it stops at 4294967295, as infinity does. Zero, negative and NaN rates give 0.
    for (Case c : {Case{44100.0f, 662u}, Case{48000.0f, 720u}, Case{96000.0f, 1440u},
                   Case{0.0f, 0u}, Case{-48000.0f, 0u}, Case{1e12f, 4294967295u},
                   Case{std::numeric_limits<float>::infinity(), 4294967295u},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0u}}) {
        EXPECT_EQ(s.steps_at(c.rate), c.steps) << c.rate;
    }
}

TEST(Smoother, ZeroStepsJumpsAndResetStopsAGlide) {
    Smoother s(SmoothingStyle::logarithmic, 15.0f);
    EXPECT_EQ(s.next(), 0.0f); // idle until the first reset
    s.reset(100.0f);
    // A rate of 0 gives no steps, so there is no glide to advance: next answers with the target,
    // while the current value stays where the reset put it.
    s.start(200.0f, 0.0f);
    EXPECT_EQ(s.steps_left(), 0);
    EXPECT_EQ(s.step(), 0.0f);
    EXPECT_EQ(s.next(), 200.0f);
    EXPECT_EQ(s.current(), 100.0f); // unchanged without steps

    s.start(400.0f, 48000.0f);
    s.next();
    // A reset in the middle of a glide drops the remaining steps and makes its value the target as
    // well.
    s.reset(50.0f);
    EXPECT_EQ(s.steps_left(), 0);
    EXPECT_EQ(s.next(), 50.0f);
    EXPECT_EQ(s.target(), 50.0f);

    // A count beyond the signed cell jumps instead of gliding.
    s.start(80.0f, 1e12f);
    // The count saturates at 4294967295, which no signed 32-bit number can hold.
    EXPECT_EQ(s.next(), 80.0f);
}

TEST(Smoother, GlideWithoutAFiniteStepJumpsAtTheNextSample) {
    // Loaded values may lie outside the range: a logarithmic glide from 0 or to a negative
    // value, or a linear one across the whole float range, has no finite step.
    struct Case {
        SmoothingStyle style;
        float from;
        float to;
    };
    // From -5 to 1000 the ratio is -200, which has no real 720th root. From -3e38 to 3e38 the
    // distance of 6e38 is beyond the largest float, about 3.4e38.
    for (Case c : {Case{SmoothingStyle::logarithmic, 0.0f, 1000.0f},
                   Case{SmoothingStyle::logarithmic, 1000.0f, 0.0f},
                   Case{SmoothingStyle::logarithmic, -5.0f, 1000.0f},
                   Case{SmoothingStyle::linear, -3e38f, 3e38f}}) {
        Smoother s(c.style, 15.0f);
        s.reset(c.from);
        s.start(c.to, 48000.0f);
        // The jump is made as a glide of one sample, so the ordinary landing on the target
        // delivers the value and no invalid step is ever applied.
        EXPECT_EQ(s.steps_left(), 1) << c.from << " -> " << c.to;
        EXPECT_EQ(s.next(), c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(s.next(), c.to);
    }
}

TEST(Modulation, OffsetMovesTheCurrentValueAndZeroGivesBackTheUnmodulated) {
    FloatParameter freq(FloatParamConfig{.name = "F",
                                         .default_value = 150.0f,
                                         .range = FloatRange::skewed(20.0f, 20000.0f, 0.25f),
                                         .formatter = hz_or_khz_formatter(1)});
    freq.load_plain(150.0f);
    const float unmod_n = freq.unmodulated_normalized();
    freq.set_modulation(0.1f);
    EXPECT_EQ(freq.normalized(), unmod_n + 0.1f);
    // 20 + n^4 x 19980 at n = ((150 - 20) / 19980)^0.25 + 0.1, in double precision.
    const double modulated_n = std::pow(130.0 / 19980.0, 0.25) + 0.1;
    EXPECT_NEAR(freq.plain(), 20.0 + std::pow(modulated_n, 4.0) * 19980.0, 1e-3);
    EXPECT_EQ(freq.unmodulated_plain(), 150.0f);
    freq.set_modulation(5.0f);
    EXPECT_EQ(freq.normalized(), 1.0f);
    EXPECT_EQ(freq.plain(), 20000.0f);
    freq.set_normalized(0.0f); // a host change under modulation keeps the offset
    EXPECT_EQ(freq.plain(), 20000.0f);
    EXPECT_EQ(freq.unmodulated_plain(), 20.0f);
    freq.load_plain(150.0f);
    freq.set_modulation(0.0f);
    EXPECT_EQ(freq.plain(), 150.0f); // exactly, without a round trip through the mapping
    EXPECT_EQ(freq.normalized(), unmod_n);

    FloatParameter thresh = make_float(FloatRange::linear(-48.0f, 0.0f), -18.0f, 0.5f);
    thresh.set_modulation(0.01f); // the modulated plain value snaps too
    EXPECT_EQ(thresh.plain(), -17.5f);

    BoolParameter on("B", false);
    on.set_modulation(0.6f);
    EXPECT_TRUE(on.plain());
    EXPECT_FALSE(on.unmodulated_plain());
    EXPECT_FLOAT_EQ(on.normalized(), 0.6f);

    static constexpr EnumVariant kSeven[] = {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"},
                                             {"e", "E"}, {"f", "F"}, {"g", "G"}};
    EnumParameter shape("S", kSeven, 0);
    shape.set_modulation(0.5f);
    EXPECT_EQ(shape.index(), 3);
    EXPECT_EQ(shape.unmodulated_plain(), 0);
    shape.set_modulation(-1.0f);
    shape.set_index(6);
    EXPECT_EQ(shape.index(), 0);
}

TEST(FloatParameter, LoadKeepsThePlainValueAndNanInputsChangeNothing) {
    FloatParameter gain = make_float(FloatRange::linear(-18.0f, 18.0f), 0.0f, 0.5f);
    gain.load_plain(30.0f); // outside the range, off the step: kept as loaded
    EXPECT_EQ(gain.plain(), 30.0f);
    EXPECT_EQ(gain.unmodulated_plain(), 30.0f);
    // The normalized value is still clamped, so for a loaded value outside the range it no longer
    // maps back to the plain one.
    EXPECT_EQ(gain.unmodulated_normalized(), 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Gives -9 dB as a known state. Each of the three setters then gets a NaN and has to ignore
    // it, since storing one would spoil the value for good.
    gain.set_normalized(0.25f);
    gain.set_normalized(nan);
    gain.set_modulation(nan);
    gain.load_plain(nan);
    EXPECT_EQ(gain.plain(), -9.0f);
    EXPECT_EQ(gain.normalized(), 0.25f);
}

TEST(EnumParameter, IndexRoundsHalfAwayFromZero) {
    static constexpr EnumVariant kThree[] = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
    static constexpr EnumVariant kTwo[] = {{"x", "X"}, {"y", "Y"}};
    EnumParameter three("T", kThree, 0);
    EnumParameter two("W", kTwo, 0);
    struct Case {
        const EnumParameter* p;
        float normalized;
        int32_t index;
    };
    // The normalized value is multiplied by the number of variants less one: 0.25 * 2 = 0.5 goes
    // up to 1, while 0.2499 * 2 stays below the half and gives 0. Values outside 0 to 1 are held
    // to the first or last index.
    for (Case c : {Case{&three, 0.25f, 1}, Case{&three, 0.2499f, 0}, Case{&three, 0.75f, 2},
                   Case{&three, 1.7f, 2}, Case{&three, -0.3f, 0}, Case{&two, 0.5f, 1},
                   Case{&two, 0.4999f, 0}}) {
        EXPECT_EQ(c.p->index_of(c.normalized), c.index) << c.normalized;
    }
    three.set_normalized(0.25f);
    // The index chosen is 1, and what is stored is its own position, 1 / 2, not the 0.25 that came
    // in.
    EXPECT_EQ(three.normalized(), 0.5f);
}

TEST(ParamHash, IsTheLow31BitsOfTheBase31Hash) {
    EXPECT_EQ(param_hash(""), 0u);
    EXPECT_EQ(param_hash("a"), 97u);
    // Each character is added after the sum so far is multiplied by 31, which gives 3105 here.
    EXPECT_EQ(param_hash("ab"), 97u * 31u + 98u);
    // Worked out apart: "freq_1" has bit 31 set before clearing, "out_gain" wraps past 2^32,
    // "split_8" does both.
    EXPECT_EQ(param_hash("freq_1"), 881091626u);
    EXPECT_EQ(param_hash("out_gain"), 54048208u);
    EXPECT_EQ(param_hash("split_8"), 145672275u);
    // Checked by the compiler, so the hash has to remain usable in constant expressions.
    static_assert(param_hash("bypass") == 773352680u);
}

TEST(ParamListing, FindsByHashAndReportsCollisions) {
    BoolParameter a("A", false), b("B", false), c("C", false);
    // "Aa" and "BB" share a hash.
    ParamListing listing({make_entry("zeta", a), make_entry("Aa", b), make_entry("BB", c)});
    // "Aa" is 65 * 31 + 97 and "BB" is 66 * 31 + 66, both 2112. A listing with such a pair can
    // still be built, so the collision has to be asked for.
    EXPECT_FALSE(listing.hashes_distinct());
    EXPECT_EQ(listing.find(param_hash("zeta"))->param, &a);
    EXPECT_EQ(listing.find(param_hash("Aa"))->param, &b); // the earlier entry wins
    EXPECT_EQ(listing.index_of(param_hash("zeta")), 0);
    EXPECT_EQ(listing.find(12345u), nullptr);
    EXPECT_EQ(listing.index_of(12345u), -1);
    // The search by id compares the names, so it still reaches the entry that its hash cannot.
    EXPECT_EQ(listing.find_id("BB")->param, &c);
    EXPECT_EQ(listing[2].as_bool(), &c);
    // The typed accessors answer null when the kind does not match.
    EXPECT_EQ(listing[2].as_float(), nullptr);
}

} // namespace
} // namespace pv
