/*
 * Runs whole blocks of audio through process_block on a test rig and checks the output together
 * with the plugin's internal state. Each test sets parameters, often settles the smoothers so that
 * glides don't blur the result, runs one or more calls and then looks at the band sections,
 * envelopes, gain offsets, peak meters and the rings that record the signal before and after
 * processing. Expected values come from the same Smoother and BiquadSection code, which is why
 * many comparisons are exact to the bit. State carries over between calls on one rig, so the order
 * of calls matters within a test.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "framework/params/smoother.h"
#include "tests/engine/engine_rig.h"

namespace pv {
namespace {

using test::noise;
using test::Rig;
using test::ring_tail;

constexpr auto BELL = static_cast<std::int32_t>(BandShape::Bell);

// Comparing bytes is stricter than comparing floats: 0 and -0 differ, and identical NaNs match.
// The empty case is tested first because data() of an empty vector may be null.
bool bit_equal(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The value a 15 ms linear glide from 0 to `target` at 48 kHz has after `advances` samples.
float linear_glide_after(float target, int advances) {
    Smoother s(SmoothingStyle::linear, 15.0f);
    s.reset(0.0f);
    s.start(target, 48000.0f);
    float v = 0.0f;
    for (int i = 0; i < advances; ++i) {
        v = s.next();
    }
    return v;
}

// The grid restarts with every call: the newest design and the ramp still running show where
// the last control point was.
TEST(ProcessBlock, ControlPointsEvery32SamplesFromTheStartOfEachCall) {
    struct Case {
        std::vector<std::uint32_t> calls;
        int advances_at_last_point; // smoother reads up to the last control point
        int ramp_left;              // 32 minus the samples run since it
    };
    // A point at sample p of a call has seen p + 1 reads, because the smoother advances before the
    // point uses it. For {50, 50} the last point is sample 32 of the second call: 50 + 33 = 83
    // reads, then 18 samples run and leave 32 - 18 = 14.
    const Case cases[] = {
        {{100}, 97, 28},    // points at 0, 32, 64, 96
        {{50, 50}, 83, 14}, // 0 and 32 of each call
        {{20}, 1, 12},      // a short call still has its point at sample 0
        {{64, 33}, 97, 31}, // 0, 32 | 0, 32
    };
    for (const Case& k : cases) {
        Rig rig;
        rig.enable(0, BELL, 1000.0f, 0.0f, 1.0f);
        std::vector<float> warm(1, 0.0f);
        std::vector<float> warm_r(1, 0.0f);
        // Without this call the first design would come during the measured calls and be set at
        // once, leaving no ramp to read.
        rig.run(warm, warm_r); // first design, set at once
        // 0.025 dB per sample: every control point moves past the redesign threshold.
        Rig::glide(rig.band(0).gain, 18.0f, rig.rate);
        for (std::uint32_t n : k.calls) {
            std::vector<float> l = noise(n, 1);
            std::vector<float> r = noise(n, 2);
            rig.run(l, r);
        }
        const BandDsp& band = rig.plugin.bands[0];
        EXPECT_EQ(band.last_gain_db, linear_glide_after(18.0f, k.advances_at_last_point));
        EXPECT_EQ(band.section_a.ramp_left, k.ramp_left);
        EXPECT_EQ(band.section_b.ramp_left, k.ramp_left);
    }
}

TEST(ProcessBlock, BypassPassesInputBitForBitAndFreezesControls) {
    Rig rig;
    rig.enable(0, BELL, 1000.0f, 12.0f, 1.0f);
    rig.band(0).dyn.load_plain(6.0f);
    rig.band(0).thresh.load_plain(-40.0f);
    rig.params().out_gain.load_plain(-6.0f);
    rig.settle();
    std::vector<float> l = noise(256, 3);
    std::vector<float> r = noise(256, 4);
    rig.run(l, r);
    const float offset = rig.offset(0);
    // The band has to be moving its gain already, otherwise a frozen offset could not be told from
    // an idle one.
    ASSERT_GT(offset, 0.0f);
    const BiquadSection section = rig.plugin.bands[0].section_a;
    const float peak_before = rig.peak_l();

    rig.params().bypass.set_plain(true);
    // The glide is started under bypass to show two things: the output ignores it, and its steps
    // are still used up.
    Rig::glide(rig.params().out_gain, 6.0f, rig.rate);
    const std::vector<float> in_l = noise(300, 5);
    const std::vector<float> in_r = noise(300, 6);
    l = in_l;
    r = in_r;
    rig.run(l, r);
    EXPECT_TRUE(bit_equal(l, in_l));
    EXPECT_TRUE(bit_equal(r, in_r));
    EXPECT_EQ(rig.offset(0), offset);
    EXPECT_EQ(rig.plugin.bands[0].section_a.coeffs, section.coeffs);
    EXPECT_EQ(rig.plugin.bands[0].section_a.s1, section.s1);
    // The smoothers go on: 300 of the 720 glide steps are gone.
    EXPECT_EQ(rig.params().out_gain.smoother().steps_left(), 420);
    std::vector<float> mids(300);
    for (int i = 0; i < 300; ++i) {
        // The rings hold the mean of both channels. The arithmetic follows the same order as the
        // expected signal so that the bits agree.
        mids[i] = (in_l[i] + in_r[i]) * 0.5f;
    }
    EXPECT_TRUE(bit_equal(ring_tail(*rig.plugin.post_ring, 300), mids));
    EXPECT_TRUE(bit_equal(ring_tail(*rig.plugin.pre_ring, 300), mids));
    float peak = 0;
    for (float x : in_l) {
        peak = std::max(peak, std::fabs(x));
    }
    // A call's meter value is the larger of its own peak and the previous value times 0.85.
    EXPECT_EQ(rig.peak_l(), std::max(peak, 0.85f * peak_before)); // the meter shows the input
}

struct SoloCase {
    const char* what;
    unsigned en_mask, solo_mask;
    int heard; // -1: no solo
    std::int32_t mode;
};

TEST(ProcessBlock, SoloListensToTheLowestEnabledSoloedBand) {
    // Bit j of a mask stands for band index j, so 0b10010 means indices 1 and 4, which the labels
    // count from one as bands 2 and 5. A band has to be both enabled and soloed to be heard, and
    // the lowest index wins.
    const SoloCase cases[] = {
        {"solo without en", 0, 0b100, -1, 0},
        {"bands 2 and 5 soloed", 0b10010, 0b10010, 1, 0},
        {"band 2 soloed but off, band 5 heard", 0b10000, 0b10010, 4, 0},
        {"side", 0b1, 0b1, 0, 2},
        {"mid", 0b1, 0b1, 0, 1},
        {"stereo", 0b1, 0b1, 0, 0},
    };
    const float freqs[] = {700, 1300, 2100, 3000, 4100, 6000, 8000, 11000};
    const float out_db = -6.0f;
    for (const SoloCase& k : cases) {
        Rig rig;
        for (int j = 0; j < 8; ++j) {
            if (k.en_mask & (1u << j)) {
                rig.enable(j, BELL, freqs[j], 9.0f, 0.3f);
            }
            rig.band(j).solo.set_plain((k.solo_mask & (1u << j)) != 0);
            rig.band(j).mode.set_index(k.mode);
        }
        rig.params().out_gain.load_plain(out_db);
        rig.settle();
        const std::vector<float> in_l = noise(200, 7);
        const std::vector<float> in_r = noise(200, 8);
        std::vector<float> l = in_l;
        std::vector<float> r = in_r;
        // The copy is taken after settling, so the check at the end sees just what the measured
        // call did.
        std::vector<BandDsp> before(rig.plugin.bands.begin(), rig.plugin.bands.end());
        rig.run(l, r);

        const float g = std::pow(10.0f, out_db * 0.05f);
        if (k.heard < 0) {
            for (int i = 0; i < 200; ++i) {
                // With no band enabled the output gain is the one thing left that changes the
                // signal, about 0.501 at -6 dB.
                ASSERT_EQ(l[i], g * in_l[i]) << k.what;
            }
            continue;
        }
        // Q 0.3 listens at Q 0.7.
        BiquadSection fl;
        BiquadSection fr;
        // Shape 6 is a band pass with unit peak, so the band's own 9 dB gain plays no part in what
        // is heard.
        fl.set_coeffs(design_biquad(6, freqs[k.heard], 0.7f, 0.0f, rig.rate));
        fr.set_coeffs(fl.coeffs);
        for (int i = 0; i < 200; ++i) {
            float want_l = 0;
            float want_r = 0;
            if (k.mode == 2) {
                // The side signal is half the difference and returns with opposite signs on left
                // and right. Both reference filters start at rest with equal coefficients, so
                // using fr here and fl for mid gives no different result.
                const float y = fr.process_sample((in_l[i] - in_r[i]) * 0.5f);
                want_l = g * y;
                want_r = -(g * y);
            } else if (k.mode == 1) {
                const float y = fl.process_sample((in_l[i] + in_r[i]) * 0.5f);
                want_l = want_r = g * y;
            } else {
                want_l = g * fl.process_sample(in_l[i]);
                want_r = g * fr.process_sample(in_r[i]);
            }
            ASSERT_EQ(l[i], want_l) << k.what << " at " << i;
            ASSERT_EQ(r[i], want_r) << k.what << " at " << i;
        }
        // While a band is heard solo, no band section runs.
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(rig.plugin.bands[j].section_a.s1, before[j].section_a.s1) << k.what;
            EXPECT_EQ(rig.plugin.bands[j].section_b.s1, before[j].section_b.s1) << k.what;
        }
    }
}

// One control point with no audio, so the envelopes are exactly as set here.
TEST(ProcessBlock, ControlPointGainFromStaticGainDynamicsAndSplit) {
    struct Case {
        const char* what;
        float gain, range, thresh;
        std::int32_t split;
        float env_level, env_fast, env_slow;
        float want_offset;
        bool want_detector;
    };
    // An envelope of 0.3548 is -9 dBFS, 9 dB over the threshold, and yields half of the range of
    // 6; an envelope of 1.0 is 18 dB over and yields all of it. The split rows scale the static
    // gain instead: an offset of -6 on a 6 dB band means that its gain is taken away entirely, and
    // 0 means that it is kept whole.
    const Case cases[] = {
        {"-9 dBFS, 9 dB over a -18 dB threshold, range 6", 0, 6, -18, 0, 0.3548f, 0, 0, 3.0f, true},
        {"range 0.05 is not dynamic", 0, 0.05f, -48, 0, 1.0f, 0, 0, 0.0f, false},
        {"a cut at full depth", 3, -6, -18, 0, 1.0f, 0, 0, -6.0f, true},
        {"below the threshold", 3, 6, -18, 0, 0.01f, 0, 0, 0.0f, true},
        {"no level at all", 3, 6, -48, 0, 0.0f, 0, 0, 0.0f, true},
        {"transient, equal envelopes", 6, 0, -18, 1, 0, 0.2f, 0.2f, -6.0f, true},
        {"sustain, equal envelopes", 6, 0, -18, 2, 0, 0.2f, 0.2f, 0.0f, true},
        {"transient, sharp attack", 6, 0, -18, 1, 0, 0.5f, 0.1f, 0.0f, true},
        {"sustain, sharp attack", 6, 0, -18, 2, 0, 0.5f, 0.1f, -6.0f, true},
        {"clamped to +24", 18, 12, -18, 0, 1.0f, 0, 0, 6.0f, true},
        {"clamped to -24", -18, -12, -18, 0, 1.0f, 0, 0, -6.0f, true},
    };
    for (const Case& k : cases) {
        Rig rig;
        rig.enable(0, BELL, 1000.0f, k.gain, 1.0f);
        rig.band(0).dyn.load_plain(k.range);
        rig.band(0).thresh.load_plain(k.thresh);
        rig.band(0).split.set_index(k.split);
        BandDsp& band = rig.plugin.bands[0];
        band.env_level = k.env_level;
        band.env_fast = k.env_fast;
        band.env_slow = k.env_slow;
        // A single sample is enough, since the control point falls on the first sample of a call.
        rig.run_silent(1);
        EXPECT_NEAR(rig.offset(0), k.want_offset, 2e-3f) << k.what;
        EXPECT_NEAR(band.last_gain_db, k.gain + k.want_offset, 2e-3f) << k.what;
        // The detector is prepared when the band has a usable range or a split, even if the level
        // leaves the offset at zero.
        EXPECT_EQ(band.detector_ready, k.want_detector) << k.what;
    }
}

TEST(ProcessBlock, DisabledBandNeitherFiltersNorReportsAnOffset) {
    Rig rig;
    rig.enable(3, BELL, 1000.0f, 12.0f, 1.0f);
    rig.band(3).dyn.load_plain(6.0f);
    // The envelope is preset high so that the very first control point already produces an offset.
    rig.plugin.bands[3].env_level = 1.0f;
    std::vector<float> l = noise(64, 9);
    std::vector<float> r = noise(64, 10);
    rig.run(l, r);
    ASSERT_NE(rig.offset(3), 0.0f);
    const BandDsp before = rig.plugin.bands[3];

    rig.band(3).en.set_plain(false);
    const std::vector<float> in_l = noise(64, 11);
    l = in_l;
    r = noise(64, 12);
    rig.run(l, r);
    // The match to the bit also requires that an output gain of 0 dB leaves samples exactly as
    // they are.
    EXPECT_TRUE(bit_equal(l, in_l));
    EXPECT_EQ(rig.offset(3), 0.0f);
    const BandDsp& after = rig.plugin.bands[3];
    // The offset is cleared for display, but filter state, envelope and last gain are held as they
    // were.
    EXPECT_EQ(after.section_a.s1, before.section_a.s1);
    EXPECT_EQ(after.env_level, before.env_level);
    EXPECT_EQ(after.last_gain_db, before.last_gain_db);
}

TEST(ProcessBlock, MonoWritesOnlyChannelZeroAndMetersTheProcessedTwin) {
    Rig mono;
    Rig stereo;
    for (Rig* rig : {&mono, &stereo}) {
        rig->enable(0, BELL, 2000.0f, 9.0f, 2.0f);
        rig->band(0).mode.set_index(static_cast<std::int32_t>(StereoMode::Mid));
        rig->enable(1, static_cast<std::int32_t>(BandShape::LowCut), 200.0f, 0.0f, 0.7f);
    }
    const std::vector<float> in = noise(150, 13);
    std::vector<float> l = in;
    // The second pointer is valid although one channel is announced, so a stray write would change
    // the 42s and not crash.
    std::vector<float> untouched(150, 42.0f);
    float* ch[2] = {l.data(), untouched.data()};
    process_block(mono.plugin, ch, 1, 150);
    std::vector<float> sl = in;
    std::vector<float> sr = in;
    stereo.run(sl, sr);

    EXPECT_TRUE(bit_equal(l, sl));
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](float x) { return x == 42; }));
    // The mean of two equal samples is the sample itself, so the ring holds the mono input
    // exactly.
    EXPECT_TRUE(bit_equal(ring_tail(*mono.plugin.pre_ring, 150), in));
    // The right meter follows the processed copy of the mono signal, as it would with two equal
    // channels.
    EXPECT_EQ(mono.peak_r(), stereo.peak_r());
    EXPECT_EQ(mono.peak_l(), stereo.peak_l());
    EXPECT_TRUE(bit_equal(ring_tail(*mono.plugin.post_ring, 150),
                          ring_tail(*stereo.plugin.post_ring, 150)));
}

TEST(ProcessBlock, NoChannelsStillRunsControlsButNotTheRings) {
    Rig rig;
    rig.enable(0, BELL, 1000.0f, 0.0f, 1.0f);
    rig.run_silent(1);
    Rig::glide(rig.band(0).gain, 12.0f, rig.rate);
    rig.plugin.peak_l->store(1.0f);
    rig.plugin.peak_r->store(0.5f);
    rig.run_silent(64);
    // 64 samples without audio still have points at 0 and 32, and the second one has seen 33
    // smoother reads.
    EXPECT_EQ(rig.plugin.bands[0].last_gain_db, linear_glide_after(12.0f, 33)); // points 0, 32
    EXPECT_EQ(rig.plugin.pre_ring->write_count.load(), 0u);
    EXPECT_EQ(rig.plugin.post_ring->write_count.load(), 0u);
    // Two control points passed but the meter fell once, so the decay belongs to the call and not
    // to the point.
    EXPECT_FLOAT_EQ(rig.peak_l(), 0.85f);
    EXPECT_FLOAT_EQ(rig.peak_r(), 0.425f);
}

TEST(ProcessBlock, MetersDecayOncePerCallAndIgnoreNaN) {
    Rig rig;
    std::vector<float> l = {0.25f, -1.0f, 0.5f};
    // The NaN is followed by 0.0, so a peak that the NaN had wiped out would read 0 and not 0.125.
    std::vector<float> r = {0.125f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    rig.run(l, r);
    EXPECT_EQ(rig.peak_l(), 1.0f);
    EXPECT_EQ(rig.peak_r(), 0.125f);
    const float want[] = {0.85f, 0.7225f, 0.614125f};
    for (float w : want) {
        // Blocks of 40 samples contain two control points and still decay by a single factor of
        // 0.85.
        std::vector<float> zl(40, 0.0f);
        std::vector<float> zr(40, 0.0f);
        rig.run(zl, zr);
        EXPECT_FLOAT_EQ(rig.peak_l(), w);
    }
    // A call of no samples decays too.
    rig.run_silent(0);
    EXPECT_FLOAT_EQ(rig.peak_l(), 0.614125f * 0.85f);
}

TEST(ProcessBlock, OutputGainAndRings) {
    struct Case {
        float db, gain;
    };
    for (const Case& k : {Case{-18.0f, 0.12589254f}, Case{18.0f, 7.943282f}, Case{0.0f, 1.0f}}) {
        Rig rig;
        rig.params().out_gain.load_plain(k.db);
        rig.settle();
        const std::vector<float> in_l = noise(100, 14);
        const std::vector<float> in_r = noise(100, 15);
        std::vector<float> l = in_l;
        std::vector<float> r = in_r;
        rig.run(l, r);
        std::vector<float> pre(100);
        std::vector<float> post(100);
        for (int i = 0; i < 100; ++i) {
            // The tolerance scales with the gain, so it stays equally strict at 0.126 and at 7.94.
            ASSERT_NEAR(l[i], in_l[i] * k.gain, 1e-6f * k.gain);
            pre[i] = (in_l[i] + in_r[i]) * 0.5f;
            // The expected ring is built from the real output, so it can match to the bit even
            // though the gain above is checked loosely.
            post[i] = (l[i] + r[i]) * 0.5f;
        }
        EXPECT_TRUE(bit_equal(ring_tail(*rig.plugin.pre_ring, 100), pre));
        EXPECT_TRUE(bit_equal(ring_tail(*rig.plugin.post_ring, 100), post));
        // A count of exactly 100 also shows that settling wrote nothing into the ring.
        EXPECT_EQ(rig.plugin.post_ring->write_count.load(), 100u);
    }
}

TEST(ProcessBlock, CascadedCutIsTwoIdenticalSections) {
    Rig rig;
    rig.enable(0, static_cast<std::int32_t>(BandShape::HighCut), 1000.0f, 0.0f, 0.707f);
    rig.band(0).slope.set_index(static_cast<std::int32_t>(BandSlope::Slope24Db));
    const std::vector<float> in = noise(128, 16);
    std::vector<float> l = in;
    std::vector<float> r = in;
    rig.run(l, r);
    BiquadSection s1;
    BiquadSection s2;
    // Both sections use the band's q unchanged, and the first design is set at once, so no ramp
    // has to be modelled.
    s1.set_coeffs(design_biquad(4, 1000.0f, 0.707f, 0.0f, 48000.0f));
    s2.set_coeffs(s1.coeffs);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(l[i], s2.process_sample(s1.process_sample(in[i])));
    }
    // A 24 dB/oct Bell is not cascaded.
    Rig bell;
    bell.enable(0, BELL, 1000.0f, 6.0f, 0.707f);
    bell.band(0).slope.set_index(static_cast<std::int32_t>(BandSlope::Slope24Db));
    l = in;
    r = in;
    bell.run(l, r);
    // After 128 samples of noise a running second section would hold some state, so zero means
    // that it did not run.
    EXPECT_EQ(bell.plugin.bands[0].section_a2.s1, 0.0f);
}

} // namespace
} // namespace pv

namespace pv {
namespace {

// Missing channel pointers count as missing channels rather than being read.
TEST(ProcessBlock, NullChannelPointersCountAsMissingChannels) {
    test::Rig rig;
    rig.enable(0, 0, 1000.0f, 6.0f, 1.0f);
    // Two channels are announced but the array itself is null, so the call counts as one without
    // audio.
    process_block(rig.plugin, nullptr, 2, 64);
    EXPECT_EQ(rig.plugin.pre_ring->write_count.load(), 0u);

    test::Rig mono;
    mono.enable(0, 0, 1000.0f, 6.0f, 1.0f);
    std::vector<float> a = test::noise(64, 21);
    std::vector<float> b = a;
    float* half_missing[2] = {a.data(), nullptr};
    // This rig has already run the call without audio while the other is fresh. Equal output
    // therefore also shows that such a call leaves nothing behind that changes the sound, and that
    // one missing pointer gives mono processing.
    process_block(rig.plugin, half_missing, 2, 64);
    mono.run_mono(b);
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace pv
