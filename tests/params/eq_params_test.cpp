// The equalizer's 90 parameters as hosts, the engine and the saved state meet them.

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/params/clap_answers.h"
#include "framework/params/param_hash.h"
#include "framework/params/vst3_answers.h"
#include "src/params.h"
#include "src/params_hosts.h"

namespace pv {
namespace {

// gtest builds a new fixture object for each test, so construct_params and make_param_listing run
// again every time.
class EqParamsTest : public ::testing::Test {
protected:
    std::shared_ptr<EqParams> params = construct_params();
    // Must stay below params: members are initialized in declaration order and this initializer
    // reads params.
    ParamListing listing = make_param_listing(params);

    const ParamEntry& entry(std::string_view id) const {
        const ParamEntry* e = listing.find_id(id);
        EXPECT_NE(e, nullptr) << id;
        return *e;
    }
    uint32_t id_of(std::string_view id) const { return param_hash(id); }
};

TEST_F(EqParamsTest, ListingOrderKindsGroupsAndNames) {
    ASSERT_EQ(listing.size(), 90u);
    static constexpr std::array<std::pair<const char*, ParamKind>, kBandParamCount> kFields{{
        {"en", ParamKind::bool_param},
        {"freq", ParamKind::float_param},
        {"gain", ParamKind::float_param},
        {"q", ParamKind::float_param},
        {"shape", ParamKind::enum_param},
        {"mode", ParamKind::enum_param},
        {"slope", ParamKind::enum_param},
        {"dyn", ParamKind::float_param},
        {"thresh", ParamKind::float_param},
        {"solo", ParamKind::bool_param},
        {"split", ParamKind::enum_param},
    }};
    for (int band = 1; band <= kBandCount; ++band) {
        for (int f = 0; f < kBandParamCount; ++f) {
            // Each band fills 11 consecutive slots, so the last field of band 8 sits at 7 * 11 +
            // 10 = 87 and the two parameters without a band follow at 88 and 89. Inserting a field
            // shifts every later index used in this file.
            const ParamEntry& e = listing[static_cast<std::size_t>((band - 1) * 11 + f)];
            EXPECT_EQ(e.id, std::string(kFields[f].first) + "_" + std::to_string(band));
            EXPECT_EQ(e.kind, kFields[f].second) << e.id;
            // The kind is kept both in the entry and in the parameter, and the two have to agree.
            EXPECT_EQ(e.param->kind(), e.kind) << e.id;
            EXPECT_EQ(e.group, "Band " + std::to_string(band));
        }
    }
    EXPECT_EQ(listing[0].id, "en_1");
    EXPECT_EQ(listing[1].id, "freq_1");
    EXPECT_EQ(listing[87].id, "split_8");
    EXPECT_EQ(listing[88].id, "out_gain");
    // An empty group marks a parameter outside the bands; hosts then see an empty CLAP module and
    // VST3 unit 0.
    EXPECT_EQ(listing[88].group, "");
    EXPECT_EQ(listing[89].id, "bypass");
    EXPECT_EQ(listing[89].group, "");
    // Entries point at the fields they name.
    EXPECT_EQ(entry("q_3").param, &params->bands[2].q);
    EXPECT_EQ(entry("split_8").param, &params->bands[7].split);
    EXPECT_EQ(entry("bypass").param, &params->bypass);

    // Display names do not follow from the ids: dyn reads as "Dyn Range" and thresh as "Dyn
    // Thresh".
    EXPECT_EQ(params->bands[2].thresh.name(), "Band 3 Dyn Thresh");
    EXPECT_EQ(params->bands[7].dyn.name(), "Band 8 Dyn Range");
    EXPECT_EQ(params->bands[0].en.name(), "Band 1 Enabled");
    EXPECT_EQ(params->out_gain.name(), "Output Gain");
    EXPECT_EQ(params->bypass.name(), "Bypass");
}

TEST_F(EqParamsTest, NinetyDistinctHashesEachFoundByLookup) {
    std::set<uint32_t> seen;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const uint32_t h = param_hash(listing[i].id);
        EXPECT_EQ(listing.hash_at(i), h);
        // Ids keep bit 31 clear because VST3 reserves the upper half of the 32-bit range for the
        // host.
        EXPECT_LT(h, 0x80000000u);
        seen.insert(h);
        // Comparing addresses shows that the lookup lands on this very entry and not on an earlier
        // one with the same hash.
        EXPECT_EQ(listing.find(h), &listing[i]) << listing[i].id;
    }
    EXPECT_EQ(seen.size(), 90u);
    EXPECT_TRUE(listing.hashes_distinct());
}

TEST_F(EqParamsTest, ConstructionDefaultsAndIdleSmoothers) {
    // Each value is ((Hz - 20) / 19980)^0.25 in single precision. For band 1 that is (40 /
    // 19980)^0.25 = 0.2115, for band 8 (15980 / 19980)^0.25 = 0.9457.
    static constexpr std::array<float, 8> kFreqNormalized{0.21152715f, 0.28401217f, 0.37136164f,
                                                          0.47060621f, 0.59355921f, 0.70657533f,
                                                          0.84068590f, 0.94568241f};
    for (int b = 0; b < kBandCount; ++b) {
        const BandParams& band = params->bands[static_cast<std::size_t>(b)];
        EXPECT_EQ(band.freq.plain(), default_band_frequency(b + 1));
        EXPECT_EQ(band.freq.default_normalized(), kFreqNormalized[b]) << b;
        EXPECT_EQ(band.freq.normalized(), band.freq.default_normalized());
        // Both gain and dyn run from -18 to 18 dB, so 0 dB is the exact middle.
        EXPECT_EQ(band.gain.default_normalized(), 0.5f);
        EXPECT_EQ(band.dyn.default_normalized(), 0.5f);
        // Q runs from 0.2 to 16 with a skew exponent of 2^-1.5: ((1 - 0.2) / 15.8)^0.3536 is about
        // 0.3483.
        EXPECT_EQ(band.q.default_normalized(), 0.34829551f);
        EXPECT_EQ(band.q.plain(), 1.0f);
        // The threshold runs from -48 to 0 dB, so -18 dB is 30 / 48 = 0.625.
        EXPECT_EQ(band.thresh.default_normalized(), 0.625f);
        EXPECT_EQ(band.thresh.plain(), -18.0f);
        EXPECT_FALSE(band.en.plain());
        EXPECT_FALSE(band.solo.plain());
        EXPECT_EQ(band.shape.get<BandShape>(), BandShape::Bell);
        EXPECT_EQ(band.mode.get<StereoMode>(), StereoMode::Stereo);
        EXPECT_EQ(band.slope.get<BandSlope>(), BandSlope::Slope12Db);
        EXPECT_EQ(band.split.get<SplitMode>(), SplitMode::Normal);
        // Construction leaves the smoothers at 0 and not at the default value. They take on the
        // parameter's value only once reset_smoother is called, which has to come before the first
        // glide.
        for (const FloatParameter* f : {&band.freq, &band.gain, &band.q}) {
            EXPECT_EQ(f->smoother().current(), 0.0f);
            EXPECT_EQ(f->smoother().target(), 0.0f);
            EXPECT_EQ(f->smoother().steps_left(), 0);
        }
    }
    EXPECT_EQ(params->out_gain.default_normalized(), 0.5f);
    EXPECT_FALSE(params->bypass.plain());
    for (const ParamEntry& e : listing) {
        // Switches start off and choices start at their first variant, so both kinds have a
        // normalized default of 0.
        if (e.kind != ParamKind::float_param) {
            EXPECT_EQ(e.param->default_normalized(), 0.0f) << e.id;
        }
    }

    // An ASSERT, because the checks after it dereference the pointer.
    ASSERT_NE(params->editor_state, nullptr);
    EXPECT_EQ(params->editor_state->size(), (WindowSize{900, 500}));
    EXPECT_FALSE(params->editor_state->requested_size().has_value());
    EXPECT_FALSE(params->editor_state->is_open());
}

TEST_F(EqParamsTest, SkewedMappingsRoundInSinglePrecision) {
    // Worked out by the mapping in single precision; each differs in its last bits from the
    // same mapping in double precision or with the exact inverse exponent 2^1.5.
    const BandParams& b = params->bands[0];
    struct Case {
        const FloatParameter* p;
        float normalized;
        float plain;
    };
    // On paper 0.9 gives 20 + 19980 * 0.9^4 = 13128.878 Hz, while single precision gives
    // 13128.876. The comparison is exact, so a change of precision or of the order of operations
    // in the mapping shows up here. At 0.5 the power is exactly 1/16 and nothing is lost.
    for (Case c : {Case{&b.q, 0.3f, 0.724484563f}, Case{&b.q, 0.9f, 11.9283075f},
                   Case{&b.q, 0.5f, 2.4244144f}, Case{&b.freq, 0.1f, 21.9980011f},
                   Case{&b.freq, 0.9f, 13128.876f}, Case{&b.freq, 0.5f, 1268.75f}}) {
        EXPECT_EQ(c.p->plain_of(c.normalized), c.plain) << c.p->name() << " " << c.normalized;
    }
}

TEST_F(EqParamsTest, DefaultFrequencyTextsForEveryBand) {
    static constexpr std::array<const char*, 8> kTexts{
        "60.0 Hz", "150.0 Hz", "400.0 Hz", "1.0 kHz", "2.5 kHz", "5.0 kHz", "10.0 kHz", "16.0 kHz"};
    Vst3ParamInfo info;
    for (int b = 0; b < kBandCount; ++b) {
        const uint32_t id = id_of("freq_" + std::to_string(b + 1));
        const Parameter& p = *listing.find(id)->param;
        const float n = p.default_normalized();
        EXPECT_EQ(p.text_with_unit(n), kTexts[b]);
        // The frequency formatter writes the unit itself, since it picks between Hz and kHz.
        // Asking for the text without unit therefore changes nothing, unlike for the dB
        // parameters.
        EXPECT_EQ(p.text_without_unit(n), kTexts[b]);
        char buf[64];
        // A float parameter has the CLAP range 0 to 1, so the normalized value is passed on as it
        // is.
        ASSERT_TRUE(clap_value_to_text(listing, id, n, buf, sizeof buf));
        EXPECT_STREQ(buf, kTexts[b]);
        std::string text;
        ASSERT_EQ(vst3_string_by_value(listing, id, n, text), Vst3Result::ok);
        EXPECT_EQ(text, kTexts[b]);
        ASSERT_EQ(vst3_param_info(listing, eq_vst3_units(), listing.index_of(id), info),
                  Vst3Result::ok);
        // The unit reported to the host is fixed, also for the bands whose text reads in kHz.
        EXPECT_EQ(info.units, " Hz");
    }
}

TEST_F(EqParamsTest, ValueTexts) {
    BandParams& b = params->bands[0];
    struct Case {
        const FloatParameter* p;
        float plain;
        const char* with_unit;
        const char* without_unit;
    };
    // The choice between Hz and kHz is made before rounding, so 999.96 becomes "1000.0 Hz" and not
    // "1.0 kHz". A small negative value that rounds to zero loses its sign: -0.04 reads "0.0",
    // whereas -0.05 rounds away from zero to "-0.1".
    for (Case c :
         {Case{&b.freq, 999.96f, "1000.0 Hz", "1000.0 Hz"},
          Case{&b.freq, 1000.0f, "1.0 kHz", "1.0 kHz"}, Case{&b.gain, -0.04f, "0.0 dB", "0.0"},
          Case{&b.gain, -0.05f, "-0.1 dB", "-0.1"}, Case{&b.gain, 0.0f, "0.0 dB", "0.0"},
          Case{&b.dyn, 12.34f, "12.3 dB", "12.3"}, Case{&b.q, 1.0f, "1.00", "1.00"},
          Case{&b.q, 0.2f, "0.20", "0.20"}, Case{&b.thresh, -18.0f, "-18.0 dB", "-18.0"},
          Case{&params->out_gain, 0.0f, "0.0 dB", "0.0"},
          Case{&params->out_gain, -0.03f, "0.0 dB", "0.0"}}) {
        EXPECT_EQ(c.p->text_of_plain(c.plain, true), c.with_unit) << c.p->name() << c.plain;
        EXPECT_EQ(c.p->text_of_plain(c.plain, false), c.without_unit) << c.p->name() << c.plain;
    }
    EXPECT_EQ(b.gain.text_without_unit(0.5f), "0.0");
    EXPECT_EQ(b.q.text_with_unit(b.q.default_normalized()), "1.00");
    EXPECT_EQ(b.q.text_with_unit(0.0f), "0.20");
    EXPECT_EQ(b.en.text_with_unit(1.0f), "On");
    EXPECT_EQ(b.solo.text_without_unit(0.0f), "Off");
    // With two variants, 1.0 picks index 1; with three, as in the split below, 0.5 * 2 picks index
    // 1 as well.
    EXPECT_EQ(b.slope.text_with_unit(1.0f), "24 dB/oct");
    EXPECT_EQ(b.split.text_without_unit(0.5f), "Transient");
}

TEST_F(EqParamsTest, ThresholdSnapsToItsHalfDecibelStep) {
    FloatParameter& thresh = params->bands[0].thresh;
    // 0.64 maps to -48 + 0.64 * 48 = -17.28 dB, which is -34.56 steps of 0.5 and snaps to -35
    // steps, or -17.5 dB. The stored normalized value is worked out again from the snap as 30.5 /
    // 48 = 0.6354167, so the host reads back that and not 0.64.
    thresh.set_normalized(0.64f);
    EXPECT_EQ(thresh.plain(), -17.5f);
    EXPECT_EQ(thresh.text_with_unit(thresh.normalized()), "-17.5 dB");
    EXPECT_FLOAT_EQ(thresh.normalized(), 0.6354167f);
    EXPECT_FLOAT_EQ(static_cast<float>(*clap_param_value(listing, id_of("thresh_1"))), 0.6354167f);
}

TEST_F(EqParamsTest, EnumMappingsAndVariantTables) {
    BandParams& b = params->bands[4];
    // The index is the normalized value times the number of variants less one, rounded half away
    // from zero. Shape gives 0.5 * 6 = 3, mode gives 0.25 * 2 = 0.5 and so 1, slope gives 0.5 * 1
    // = 0.5 and so 1.
    b.shape.set_normalized(0.5f);
    EXPECT_EQ(b.shape.get<BandShape>(), BandShape::LowCut);
    b.mode.set_normalized(0.25f);
    EXPECT_EQ(b.mode.get<StereoMode>(), StereoMode::Mid);
    b.split.set_normalized(1.0f);
    EXPECT_EQ(b.split.get<SplitMode>(), SplitMode::Sustain);
    b.slope.set_normalized(0.5f);
    EXPECT_EQ(b.slope.get<BandSlope>(), BandSlope::Slope24Db);

    char buf[32];
    // CLAP values of a choice are indices and not normalized values, so 6.0 means the seventh
    // shape.
    ASSERT_TRUE(clap_value_to_text(listing, id_of("shape_5"), 6.0, buf, sizeof buf));
    EXPECT_STREQ(buf, "Band Pass");

    // A shape has three spellings that must not be mixed up: the variant name LowCut, the id
    // low_cut and the display name "Low Cut". Only the last is accepted as typed text.
    static constexpr std::array<const char*, 7> kVariantNames{
        "Bell", "LowShelf", "HighShelf", "LowCut", "HighCut", "Notch", "BandPass"};
    static constexpr std::array<const char*, 7> kIds{
        "bell", "low_shelf", "high_shelf", "low_cut", "high_cut", "notch", "band_pass"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(shape_variant_name(i), kVariantNames[i]);
        EXPECT_EQ(b.shape.variants()[static_cast<std::size_t>(i)].id, kIds[i]);
    }
    std::string sink = "> ";
    // This overload appends to the string it is given and keeps what was there.
    shape_variant_name(static_cast<int32_t>(BandShape::HighShelf), sink);
    EXPECT_EQ(sink, "> HighShelf");
    // An index outside 0 to 6 gives an empty name.
    EXPECT_EQ(shape_variant_name(7), "");
    EXPECT_EQ(shape_variant_name(-1), "");
    EXPECT_EQ(b.slope.variants()[1].id, "24db");
    EXPECT_EQ(b.split.variants()[1].id, "transient");
    EXPECT_EQ(b.mode.variants()[2].display_name, "Side");
}

TEST_F(EqParamsTest, TypedTexts) {
    // The normalized value of a typed number (before any snapping to the step), from the
    // mappings in double precision.
    const auto freq = [](double hz) { return std::pow((hz - 20.0) / 19980.0, 0.25); };
    const auto q = [](double x) { return std::pow((x - 0.2) / 15.8, double{0.35355338f}); };
    const auto db = [](double x, double lo, double hi) { return (x - lo) / (hi - lo); };
    struct Case {
        const char* id;
        const char* text;
        std::optional<double> plain; // nullopt: refused
        double clap;                 // what CLAP answers: normalized, or the index of a choice
    };
    for (Case c :
         {Case{"freq_1", "2500 Hz", 2500.0, freq(2500.0)},
          Case{"freq_1", "60 Hz Hz", 60.0, freq(60.0)},
          Case{"freq_1", "2500", 2500.0, freq(2500.0)},
          Case{"freq_1", "2.5 kHz", std::nullopt, 0.0}, Case{"freq_1", "60Hz", std::nullopt, 0.0},
          Case{"gain_2", " -3.5 dB ", -3.5, db(-3.5, -18.0, 18.0)}, Case{"q_1", "2", 2.0, q(2.0)},
          Case{"thresh_1", "-17.3", -17.5, db(-17.3, -48.0, 0.0)}, Case{"en_1", "ON", 1.0, 1.0},
          Case{"en_1", "True", 1.0, 1.0}, Case{"solo_1", " on ", 1.0, 1.0},
          Case{"en_1", "yes", 0.0, 0.0}, Case{"bypass", "", 0.0, 0.0},
          Case{"shape_1", " Low Cut ", 3.0, 3.0}, Case{"shape_1", "low cut", std::nullopt, 0.0},
          Case{"shape_1", "LowCut", std::nullopt, 0.0}, Case{"slope_1", "24 dB/oct", 1.0, 1.0},
          Case{"mode_3", "Side", 2.0, 2.0}}) {
        const uint32_t id = id_of(c.id);
        double normalized = -1.0;
        const Vst3Result r = vst3_value_by_string(listing, id, c.text, normalized);
        const std::optional<double> clap = clap_text_to_value(listing, id, c.text);
        if (!c.plain) {
            EXPECT_EQ(r, Vst3Result::result_false) << c.id << " '" << c.text << "'";
            EXPECT_EQ(normalized, -1.0);
            EXPECT_FALSE(clap.has_value()) << c.text;
            continue;
        }
        ASSERT_EQ(r, Vst3Result::ok) << c.id << " '" << c.text << "'";
        ASSERT_TRUE(clap.has_value()) << c.text;
        // Single precision carries the normalized value: a few units in its last place.
        EXPECT_NEAR(*clap, c.clap, 1e-6) << c.id << " '" << c.text << "'";
        Parameter& p = *listing.find(id)->param;
        p.set_normalized(static_cast<float>(normalized));
        EXPECT_FLOAT_EQ(static_cast<float>(p.plain_value()), static_cast<float>(*c.plain))
            << c.id << " '" << c.text << "'";
    }
}

TEST_F(EqParamsTest, ClapInfo) {
    struct Case {
        uint32_t index;
        const char* id;
        uint32_t flags;
        const char* name;
        const char* module;
        double max;
        double def;
    };
    // The flags differ only in the lowest bit, which is set for switches and choices and clear for
    // floats. The maximum is 1 for floats and switches and the last index for choices, such as 6
    // for the seven shapes. Index 15 is 1 * 11 + 4, the shape of band 2.
    for (Case c : {Case{0, "en_1", 0x421, "Band 1 Enabled", "Band 1", 1, 0},
                   Case{1, "freq_1", 0x420, "Band 1 Freq", "Band 1", 1, 0.21152715},
                   Case{15, "shape_2", 0x421, "Band 2 Shape", "Band 2", 6, 0},
                   Case{16, "mode_2", 0x421, "Band 2 Mode", "Band 2", 2, 0},
                   Case{17, "slope_2", 0x421, "Band 2 Slope", "Band 2", 1, 0},
                   Case{21, "split_2", 0x421, "Band 2 Split", "Band 2", 2, 0},
                   Case{85, "thresh_8", 0x420, "Band 8 Dyn Thresh", "Band 8", 1, 0.625},
                   Case{88, "out_gain", 0x420, "Output Gain", "", 1, 0.5},
                   Case{89, "bypass", 0x421, "Bypass", "", 1, 0}}) {
        const std::optional<ClapParamInfo> info = clap_param_info(listing, c.index);
        ASSERT_TRUE(info.has_value()) << c.index;
        EXPECT_EQ(info->id, param_hash(c.id));
        EXPECT_EQ(info->flags, c.flags) << c.id;
        EXPECT_EQ(info->name, c.name);
        EXPECT_EQ(info->module, c.module);
        EXPECT_EQ(info->min_value, 0.0);
        EXPECT_EQ(info->max_value, c.max) << c.id;
        EXPECT_FLOAT_EQ(static_cast<float>(info->default_value), static_cast<float>(c.def));
    }
    // 90 is one past the last entry. The largest 32-bit index checks that nothing wraps into the
    // valid range.
    EXPECT_FALSE(clap_param_info(listing, 90).has_value());
    EXPECT_FALSE(clap_param_info(listing, 0xFFFFFFFFu).has_value());
}

TEST_F(EqParamsTest, ClapValuesTextsAndUnknownIds) {
    BandParams& b = params->bands[1];
    // Stepped values read as whole numbers.
    for (int32_t i = 0; i < 7; ++i) {
        // The check is exact on purpose: index 1 of 7 is 1/6 when normalized, which a float cannot
        // hold, yet the host must read a whole 1.
        b.shape.set_index(i);
        EXPECT_EQ(*clap_param_value(listing, id_of("shape_2")), i);
    }
    for (int32_t i = 0; i < 3; ++i) {
        b.split.set_index(i);
        EXPECT_EQ(*clap_param_value(listing, id_of("split_2")), i);
    }
    b.en.set_plain(true);
    EXPECT_EQ(*clap_param_value(listing, id_of("en_2")), 1.0);
    EXPECT_DOUBLE_EQ(*clap_param_value(listing, id_of("gain_2")), 0.5);
    // Modulation shows in the value the host reads.
    b.gain.set_modulation(0.25f);
    // The unmodulated 0.5 plus the offset of 0.25.
    EXPECT_DOUBLE_EQ(*clap_param_value(listing, id_of("gain_2")), 0.75);

    const uint32_t unknown = param_hash("nope");
    // Seven characters and the terminator fill the buffer, so a write by the refused call below
    // would show.
    char buf[8] = "xxxxxxx";
    EXPECT_FALSE(clap_param_value(listing, unknown).has_value());
    EXPECT_FALSE(clap_value_to_text(listing, unknown, 0.5, buf, sizeof buf));
    EXPECT_STREQ(buf, "xxxxxxx");
    EXPECT_FALSE(clap_text_to_value(listing, unknown, "1").has_value());

    // The text is cut to the buffer less one byte and terminated.
    ASSERT_TRUE(clap_value_to_text(listing, id_of("freq_1"), 1.0, buf, 5));
    // CLAP value 1.0 is 20000 Hz with the full text "20.0 kHz"; five bytes hold four characters
    // and the terminator.
    EXPECT_STREQ(buf, "20.0");
    // One byte holds just the terminator and still counts as success, while a size of 0 leaves no
    // room even for that and is refused.
    ASSERT_TRUE(clap_value_to_text(listing, id_of("freq_1"), 1.0, buf, 1));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(clap_value_to_text(listing, id_of("freq_1"), 1.0, buf, 0));

    // A cut never leaves half of a multi-byte character behind.
    copy_text("ab\xC3\x97", buf, 4);
    // The last two bytes form one UTF-8 character. A buffer of 4 has room for three bytes of text,
    // which would split it, so it is dropped whole; a buffer of 5 takes it.
    EXPECT_STREQ(buf, "ab");
    copy_text("ab\xC3\x97", buf, 5);
    EXPECT_STREQ(buf, "ab\xC3\x97");
}

TEST_F(EqParamsTest, Vst3InfoUnitsAndConversions) {
    const std::span<const Vst3UnitInfo> units = eq_vst3_units();
    ASSERT_EQ(units.size(), 8u);
    // Units are asked for by an index from 0 to 7 but carry ids from 1 to 8. Id 0 is what Output
    // Gain and Bypass report below.
    for (int n = 1; n <= 8; ++n) {
        Vst3UnitInfo u;
        ASSERT_EQ(vst3_unit_info(units, n - 1, u), Vst3Result::ok);
        EXPECT_EQ(u.id, n);
        EXPECT_EQ(u.parent_id, kVst3RootUnitId);
        EXPECT_EQ(u.name, "Band " + std::to_string(n));
        EXPECT_EQ(u.program_list_id, kVst3NoProgramListId);
    }
    Vst3UnitInfo u;
    EXPECT_EQ(vst3_unit_info(units, 8, u), Vst3Result::invalid_argument);

    struct Case {
        int32_t index;
        const char* title;
        const char* units;
        int32_t steps;
        int32_t unit;
        double def;
    };
    // The step count is 0 for a continuous parameter and otherwise the number of choices less one:
    // 1 for a switch, 6 for the seven shapes. The unit text keeps its leading space.
    for (Case c : {Case{0, "Band 1 Enabled", "", 1, 1, 0},
                   Case{3, "Band 1 Q", "", 0, 1, 0.34829551}, Case{4, "Band 1 Shape", "", 6, 1, 0},
                   Case{79, "Band 8 Gain", " dB", 0, 8, 0.5}, Case{87, "Band 8 Split", "", 2, 8, 0},
                   Case{88, "Output Gain", " dB", 0, 0, 0.5}, Case{89, "Bypass", "", 1, 0, 0}}) {
        Vst3ParamInfo info;
        ASSERT_EQ(vst3_param_info(listing, units, c.index, info), Vst3Result::ok);
        EXPECT_EQ(info.id, listing.hash_at(static_cast<std::size_t>(c.index)));
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.short_title, c.title);
        EXPECT_EQ(info.units, c.units) << c.title;
        EXPECT_EQ(info.step_count, c.steps) << c.title;
        EXPECT_EQ(info.unit_id, c.unit) << c.title;
        EXPECT_FLOAT_EQ(static_cast<float>(info.default_normalized), static_cast<float>(c.def));
        EXPECT_EQ(info.flags, kVst3CanAutomate);
    }
    Vst3ParamInfo info;
    EXPECT_EQ(vst3_param_info(listing, units, -1, info), Vst3Result::invalid_argument);
    EXPECT_EQ(vst3_param_info(listing, units, 90, info), Vst3Result::invalid_argument);

    // 0.5^4 is 1/16 of the 19980 Hz span, which is exact in binary, so the comparison can be exact
    // too.
    EXPECT_EQ(vst3_normalized_to_plain(listing, id_of("freq_1"), 0.5), 20.0 + 19980.0 / 16.0);
    EXPECT_EQ(vst3_normalized_to_plain(listing, id_of("shape_1"), 0.5), 3.0);
    // A switch hands the value through without rounding it to 0 or 1, whereas the choice above
    // goes to a whole index and the threshold below snaps to its step.
    EXPECT_EQ(vst3_normalized_to_plain(listing, id_of("en_1"), 0.3), 0.3);
    EXPECT_EQ(vst3_normalized_to_plain(listing, id_of("thresh_1"), 0.64), -17.5);
    EXPECT_EQ(vst3_plain_to_normalized(listing, id_of("shape_1"), 3.0), 0.5);
    // (9 + 18) / 36 = 0.75.
    EXPECT_EQ(vst3_plain_to_normalized(listing, id_of("gain_1"), 9.0), 0.75);

    // With an unknown id the two text calls report an invalid argument and leave their output as
    // it was, the two conversions return their input, and the current value falls back to 0.5.
    const uint32_t unknown = param_hash("nope");
    std::string text = "keep";
    double value = 7.0;
    EXPECT_EQ(vst3_string_by_value(listing, unknown, 0.5, text), Vst3Result::invalid_argument);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(vst3_value_by_string(listing, unknown, "1", value), Vst3Result::invalid_argument);
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(vst3_normalized_to_plain(listing, unknown, 0.3), 0.3);
    EXPECT_EQ(vst3_plain_to_normalized(listing, unknown, 42.0), 42.0);
    EXPECT_EQ(vst3_normalized_value(listing, unknown), 0.5);
    EXPECT_DOUBLE_EQ(vst3_normalized_value(listing, id_of("gain_1")), 0.5);
}

TEST_F(EqParamsTest, HostValuesOutsideTheRangeAreClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* id;
        double clap_value;
        double plain;
    };
    // Choices and switches are given in CLAP units, so 9 is held to the last shape, 6, and 2.4
    // rounds to split index 2. Floats are held to 0 to 1 before the mapping, which makes 1e300 a Q
    // of 16. The NaN case uses gain_1 because no earlier case has moved it from its default of 0
    // dB.
    for (Case c :
         {Case{"freq_1", 1.5, 20000.0}, Case{"freq_1", -2.0, 20.0}, Case{"q_1", 1e300, 16.0},
          Case{"thresh_1", -0.1, -48.0}, Case{"out_gain", 3.0, 18.0}, Case{"shape_1", 9.0, 6.0},
          Case{"shape_1", -4.0, 0.0}, Case{"split_1", 2.4, 2.0}, Case{"en_1", 7.0, 1.0},
          Case{"bypass", -1.0, 0.0}, Case{"gain_1", nan, 0.0}}) { // NaN leaves the value as it was
        Parameter& p = *listing.find(id_of(c.id))->param;
        p.set_normalized(clap_to_normalized(p, c.clap_value));
        EXPECT_EQ(p.plain_value(), c.plain) << c.id << " " << c.clap_value;
        EXPECT_GE(p.normalized(), 0.0f);
        EXPECT_LE(p.normalized(), 1.0f);
    }
}

TEST_F(EqParamsTest, GlidesOfTheBandParameters) {
    BandParams& b = params->bands[3]; // freq 1000 Hz
    // New smoothers stand at 0, and a logarithmic glide cannot start from there: without this
    // reset the frequency would jump instead of gliding.
    for (const ParamEntry& e : listing)
        e.param->reset_smoother();
    EXPECT_EQ(b.freq.smoother().current(), 1000.0f);

    // freq 1000 -> 2000 Hz at 48 kHz: 720 samples, each times 2^(1/720), the last exactly 2000.
    b.freq.set_normalized(b.freq.normalized_of(2000.0f));
    // Read back from the parameter, because 2000 Hz has been through the normalized value in
    // single precision. The glide has to end on this result bit for bit.
    const float target = b.freq.plain();
    EXPECT_FLOAT_EQ(target, 2000.0f);
    b.freq.start_glide(48000.0f);
    // For a logarithmic glide the step is a factor per sample, for a linear one it is an amount to
    // add.
    const float ratio = b.freq.smoother().step();
    EXPECT_FLOAT_EQ(ratio, static_cast<float>(std::pow(2.0, 1.0 / 720.0)));
    float v = 0.0f;
    for (int i = 0; i < 720; ++i)
        v = b.freq.next_smoothed();
    EXPECT_EQ(v, target);

    // dyn and thresh take a new value at the next sample.
    b.dyn.set_normalized(0.75f);
    b.dyn.start_glide(48000.0f);
    // 0.75 of the way from -18 to 18 dB is 9 dB.
    EXPECT_EQ(b.dyn.next_smoothed(), 9.0f);
    b.thresh.set_normalized(0.0f);
    b.thresh.start_glide(48000.0f);
    EXPECT_EQ(b.thresh.next_smoothed(), -48.0f);

    // gain and out_gain glide linearly over 15 ms.
    b.gain.set_normalized(1.0f);
    b.gain.start_glide(48000.0f);
    EXPECT_EQ(b.gain.smoother().steps_left(), 720);
    // The first sample is already one step along: 18 dB over 720 samples adds 0.025 dB each.
    EXPECT_EQ(b.gain.next_smoothed(), 18.0f / 720.0f);
    params->out_gain.set_normalized(0.0f);
    params->out_gain.start_glide(44100.0f);
    // 44100 * 0.015 = 661.5, rounded up to 662.
    EXPECT_EQ(params->out_gain.smoother().steps_left(), 662);
    EXPECT_EQ(b.q.smoother().style(), SmoothingStyle::logarithmic);
}

} // namespace
} // namespace pv
