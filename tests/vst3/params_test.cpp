// What hosts are told about parameters and units, through the controller side.

#include <cmath>

#include "tests/vst3/fixture.h"

namespace pv::vst3_test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Checks what the controller side of a plug-in instance reports: the parameter list, the band
// units, and the conversions between normalized values, plain values and text. The fixture gives
// each test a fresh instance, so defaults can be compared directly. Parameters are asked for by
// list index in the listing tests and by the hashed id from param_id in the others. Bad indices,
// unknown ids and null pointers are tried beside good input, because each call has its own way of
// answering them.
struct InfoCase {
    int32 index;
    const char* id;
    const char* title;
    const char* units;
    int32 steps;
    double default_normalized;
    int32 unit;
};

TEST_F(Vst3Test, ParameterInfoAtTheEdgesOfTheListing) {
    IEditController& ec = *plugin->controller;
    ASSERT_EQ(ec.getParameterCount(), 90);
    ParameterInfo info{};
    // With 90 parameters the valid indices run from 0 to 89, so -1 and 90 are the nearest ones
    // outside.
    EXPECT_EQ(ec.getParameterInfo(-1, info), kInvalidArgument);
    EXPECT_EQ(ec.getParameterInfo(90, info), kInvalidArgument);

    // Each band takes 11 places in a row: band 8 starts at 7 * 11 = 77 and its split, the last of
    // them, sits at 77 + 10 = 87. The two parameters without a band follow at 88 and 89 and belong
    // to unit 0, the root.
    const InfoCase cases[] = {
        {0, "en_1", "Band 1 Enabled", "", 1, 0.0, 1},
        {1, "freq_1", "Band 1 Freq", " Hz", 0, 0.21152715, 1},
        {2, "gain_1", "Band 1 Gain", " dB", 0, 0.5, 1},
        {3, "q_1", "Band 1 Q", "", 0, 0.34829551, 1},
        {4, "shape_1", "Band 1 Shape", "", 6, 0.0, 1},
        {5, "mode_1", "Band 1 Mode", "", 2, 0.0, 1},
        {6, "slope_1", "Band 1 Slope", "", 1, 0.0, 1},
        {8, "thresh_1", "Band 1 Dyn Thresh", " dB", 0, 0.625, 1},
        {87, "split_8", "Band 8 Split", "", 2, 0.0, 8},
        {88, "out_gain", "Output Gain", " dB", 0, 0.5, 0},
        {89, "bypass", "Bypass", "", 1, 0.0, 0},
    };
    for (const InfoCase& c : cases) {
        // info is reused between cases, so a failed lookup has to stop the test here; otherwise
        // the checks below would read the previous parameter's data.
        ASSERT_EQ(ec.getParameterInfo(c.index, info), kResultOk) << c.id;
        EXPECT_EQ(info.id, param_id(c.id)) << c.id;
        EXPECT_EQ(vst3_host::to_utf8(info.title), c.title) << c.id;
        EXPECT_EQ(vst3_host::to_utf8(info.shortTitle), c.title) << c.id;
        EXPECT_EQ(vst3_host::to_utf8(info.units), c.units) << c.id;
        EXPECT_EQ(info.stepCount, c.steps) << c.id;
        EXPECT_NEAR(info.defaultNormalizedValue, c.default_normalized, 1e-7) << c.id;
        EXPECT_EQ(info.unitId, c.unit) << c.id;
        // The whole flags word is compared, so an additional flag on any listed parameter, bypass
        // included, fails this.
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate) << c.id;
    }
}

TEST_F(Vst3Test, EightBandUnitsUnderTheRoot) {
    IUnitInfo& u = *plugin->units;
    ASSERT_EQ(u.getUnitCount(), 8);
    for (int32 i = 0; i < 8; ++i) {
        UnitInfo info{};
        ASSERT_EQ(u.getUnitInfo(i, info), kResultOk);
        EXPECT_EQ(info.parentUnitId, kRootUnitId);
        EXPECT_EQ(info.programListId, kNoProgramListId);
        // A band's parameters name the unit whose name is their band.
        const int band = std::stoi(vst3_host::to_utf8(info.name).substr(5));
        // The band number is read from the unit's name, not from i, so the order in which units
        // are listed is left open.
        EXPECT_EQ(vst3_host::to_utf8(info.name), "Band " + std::to_string(band));
        ParameterInfo p{};
        // A band's first parameter stands at (band - 1) * 11, for example 22 for band 3.
        ASSERT_EQ(plugin->controller->getParameterInfo((band - 1) * 11, p), kResultOk);
        EXPECT_EQ(p.unitId, info.id);
    }
    UnitInfo info{};
    EXPECT_EQ(u.getUnitInfo(8, info), kInvalidArgument);
    EXPECT_EQ(u.getUnitInfo(-1, info), kInvalidArgument);
    EXPECT_EQ(u.getProgramListCount(), 0);
}

TEST_F(Vst3Test, StringByValueIsTheTextWithoutUnit) {
    IEditController& ec = *plugin->controller;
    struct Case {
        const char* id;
        double normalized;
        const char* text;
    };
    // Gain and threshold give a bare number although the listing names dB as their unit, while
    // frequency carries Hz or kHz in the text. For mode_2, 0.25 over two steps is 0.5, halfway
    // between the first two choices, and it must not fall back to the first.
    const Case cases[] = {
        {"freq_1", 0.21152715, "60.0 Hz"},
        {"freq_4", 0.47060621, "1.0 kHz"},
        {"gain_1", 0.5, "0.0"},
        {"q_1", 0.34829551, "1.00"},
        {"shape_1", 0.5, "Low Cut"},
        {"mode_2", 0.25, "Mid"},
        {"en_1", 1.0, "On"},
        {"thresh_1", 0.64, "-17.5"},
    };
    for (const Case& c : cases) {
        String128 text{};
        ASSERT_EQ(ec.getParamStringByValue(param_id(c.id), c.normalized, text), kResultOk) << c.id;
        EXPECT_EQ(vst3_host::to_utf8(text), c.text) << c.id;
    }
    String128 text{};
    // There are eight bands, so gain_9 hashes to an id that no parameter has.
    EXPECT_EQ(ec.getParamStringByValue(param_id("gain_9"), 0.5, text), kInvalidArgument);
    EXPECT_EQ(ec.getParamStringByValue(param_id("gain_1"), 0.5, nullptr), kInvalidArgument);
}

TEST_F(Vst3Test, ValueByStringAnswersOkRefusedOrUnknown) {
    IEditController& ec = *plugin->controller;
    struct Case {
        const char* id;
        const char* text;
        tresult answer;
        double normalized; // when kResultOk
    };
    // Spaces around a choice are accepted but a change of case is not. Display text does not have
    // to parse back: kHz is shown for high frequencies yet refused as input.
    const Case cases[] = {
        {"freq_1", "60 Hz", kResultOk, 0.21152715}, {"shape_1", " Low Cut ", kResultOk, 0.5},
        {"en_1", "True", kResultOk, 1.0},           {"freq_1", "2.5 kHz", kResultFalse, 0.0},
        {"shape_1", "low cut", kResultFalse, 0.0},  {"gain_9", "0", kInvalidArgument, 0.0},
    };
    for (const Case& c : cases) {
        std::u16string text = vst3_host::to_utf16(c.text);
        // A value outside 0 to 1 serves as a marker: if a refused call wrote to it, the check in
        // the else branch would notice.
        ParamValue value = -1.0;
        EXPECT_EQ(
            ec.getParamValueByString(param_id(c.id), reinterpret_cast<TChar*>(text.data()), value),
            c.answer)
            << c.id << " " << c.text;
        if (c.answer == kResultOk) {
            EXPECT_NEAR(value, c.normalized, 1e-6) << c.id << " " << c.text;
        } else {
            EXPECT_EQ(value, -1.0) << c.id << " " << c.text;
        }
    }
    ParamValue value = 0.0;
    EXPECT_EQ(ec.getParamValueByString(param_id("gain_1"), nullptr, value), kInvalidArgument);
}

TEST_F(Vst3Test, NormalizedToPlainAndUnknownIds) {
    IEditController& ec = *plugin->controller;
    // Frequency follows a fourth-power curve from 20 Hz over a span of 19980 Hz: 0.5 to the fourth
    // is 1/16, which gives 1268.75 Hz.
    EXPECT_NEAR(ec.normalizedParamToPlain(param_id("freq_1"), 0.5), 20.0 + 19980.0 / 16.0, 1e-3);
    EXPECT_NEAR(ec.normalizedParamToPlain(param_id("thresh_1"), 0.64), -17.5, 1e-6);
    // Shape has 6 steps, so 0.5 * 6 is step 3.
    EXPECT_EQ(ec.normalizedParamToPlain(param_id("shape_1"), 0.5), 3.0);
    // A switch hands its normalized value back unrounded, and so does an unknown id on the next
    // line.
    EXPECT_EQ(ec.normalizedParamToPlain(param_id("en_1"), 0.7), 0.7);
    EXPECT_EQ(ec.normalizedParamToPlain(param_id("gain_9"), 0.3), 0.3);
    // This getter has no result code to refuse with, so an unknown id answers with the middle of
    // the range.
    EXPECT_EQ(ec.getParamNormalized(param_id("gain_9")), 0.5);
    EXPECT_EQ(ec.setParamNormalized(param_id("gain_9"), 0.3), kInvalidArgument);

    // A controller-side value takes effect on the parameter at once.
    EXPECT_NEAR(ec.getParamNormalized(param_id("gain_3")), 0.5, 1e-7);
    ASSERT_EQ(ec.setParamNormalized(param_id("gain_3"), 0.75), kResultOk);
    EXPECT_NEAR(ec.getParamNormalized(param_id("gain_3")), 0.75, 1e-7);
    ASSERT_EQ(ec.setParamNormalized(param_id("gain_3"), 2.0), kResultOk); // clamped
    EXPECT_NEAR(ec.getParamNormalized(param_id("gain_3")), 1.0, 1e-7);
    ec.setParamNormalized(param_id("gain_3"), std::nan("")); // ignored
    EXPECT_NEAR(ec.getParamNormalized(param_id("gain_3")), 1.0, 1e-7);
}

} // namespace
} // namespace pv::vst3_test
