/*
 * Checks the state a plug-in is built with, and what clearing and preparing it change or leave
 * alone. The clear and prepare tests start from busy_rig, because clearing a fresh plug-in would
 * prove nothing. Afterwards they run a single sample, which is enough to reach the control point
 * at sample 0 and show the new designs. The last test writes unusable rates straight into the
 * shared rate cell and reads the rate actually used back from band 0.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "tests/engine/engine_rig.h"

namespace pv {
namespace {

using test::noise;
using test::Rig;

bool is_identity(const BiquadSection& s) {
    return s.s1 == 0.0f && s.s2 == 0.0f && s.coeffs == IDENTITY_COEFFS && s.ramp_left == 0;
}

TEST(ConstructPlugin, DefaultState) {
    const EqPlugin p = construct_plugin();
    // Asserted rather than expected, since the lines below dereference these pointers.
    ASSERT_TRUE(p.params && p.pre_ring && p.post_ring && p.host_sample_rate && p.dyn_gain_offsets &&
                p.peak_l && p.peak_r);
    EXPECT_NE(p.pre_ring, p.post_ring);
    EXPECT_EQ(p.host_sample_rate->load(), 44100.0f);
    for (const auto& cell : *p.dyn_gain_offsets) {
        EXPECT_EQ(cell.load(), 0.0f);
    }
    EXPECT_EQ(p.peak_l->load(), 0.0f);
    EXPECT_EQ(p.peak_r->load(), 0.0f);
    EXPECT_EQ(p.pre_ring->write_count.load(), 0u);
    for (const BandDsp& b : p.bands) {
        for (const BiquadSection* s :
             {&b.section_a, &b.section_b, &b.section_a2, &b.section_b2, &b.detector}) {
            EXPECT_TRUE(is_identity(*s));
        }
        EXPECT_EQ(b.env_level + b.env_fast + b.env_slow, 0.0f);
        EXPECT_EQ(b.last_freq + b.last_q + b.last_gain_db + b.last_sample_rate, 0.0f);
        EXPECT_EQ(b.last_shape, 0);
        EXPECT_FALSE(b.coeffs_ready || b.detector_ready);
    }
    EXPECT_TRUE(is_identity(p.solo_filter_l));
    EXPECT_TRUE(is_identity(p.solo_filter_r));
    EXPECT_EQ(p.params->bands[0].freq.plain(), 60.0f);
}

// A plug-in in the middle of everything: dynamic bands ramping, a soloed band's section with
// state, meters and offsets published.
Rig busy_rig() {
    Rig rig;
    for (int j = 0; j < 8; ++j) {
        rig.enable(j, j % 7, 200.0f * float(j + 1), 6.0f, 1.0f);
        rig.band(j).dyn.load_plain(-6.0f);
        rig.band(j).thresh.load_plain(-48.0f);
        // Cycling through the splits gives static and envelope-driven targets side by side. Slope
        // 1 goes to every band but adds a second stage only for shapes 3 and 4.
        rig.band(j).split.set_index(j % 3);
        rig.band(j).slope.set_index(1);
    }
    std::vector<float> l = noise(200, 1);
    std::vector<float> r = noise(200, 2);
    rig.run(l, r);
    // One soloed block gives the solo filters state, during which the chain stands still. Solo
    // must be off again before the last run, or the bands' ramps would not advance.
    rig.band(2).solo.set_plain(true);
    rig.run(l, r);
    rig.band(2).solo.set_plain(false);
    for (int j = 0; j < 8; ++j) {
        Rig::glide(rig.band(j).freq, 300.0f * float(j + 1), rig.rate);
    }
    // The length is chosen for its second control point at sample 32: the ramps begun there have
    // 24 of their 32 steps left when the block ends, which the clear test relies on.
    l = noise(40, 3);
    r = noise(40, 4);
    rig.run(l, r); // ramps part way: 8 of 32 samples
    return rig;
}

TEST(ClearFilterState, ClearsStatesRampsEnvelopesAndFlagsOnly) {
    Rig rig = busy_rig();
    const EqPlugin& p = rig.plugin;
    // Makes sure there is a ramp and a filter state to clear; otherwise the checks below could
    // pass without clearing having done anything.
    ASSERT_EQ(p.bands[0].section_a.ramp_left, 24);
    ASSERT_NE(p.solo_filter_l.s1, 0.0f);
    // Copies, not references, so they still hold the old values after the call.
    const std::array<BandDsp, 8> before = p.bands;
    const BiquadSection solo_before = p.solo_filter_l;
    const float peak = rig.peak_l();
    const float offset = rig.offset(5);
    const std::uint64_t written = p.post_ring->write_count.load();

    clear_filter_state(rig.plugin);

    for (int j = 0; j < 8; ++j) {
        const BandDsp& b = p.bands[j];
        const BandDsp& o = before[j];
        const BiquadSection* now[] = {&b.section_a, &b.section_b, &b.section_a2, &b.section_b2,
                                      &b.detector};
        const BiquadSection* was[] = {&o.section_a, &o.section_b, &o.section_a2, &o.section_b2,
                                      &o.detector};
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(now[s]->s1, 0.0f);
            EXPECT_EQ(now[s]->s2, 0.0f);
            EXPECT_EQ(now[s]->ramp_left, 0);
            EXPECT_EQ(now[s]->coeffs, was[s]->coeffs); // part-way coefficients stay
            EXPECT_EQ(now[s]->coeff_step, was[s]->coeff_step);
        }
        EXPECT_EQ(b.env_level, 0.0f);
        EXPECT_EQ(b.env_fast, 0.0f);
        EXPECT_EQ(b.env_slow, 0.0f);
        EXPECT_FALSE(b.coeffs_ready);
        EXPECT_FALSE(b.detector_ready);
        // The record of the last design survives. The lowered flags alone tell the next control
        // point that it has to start afresh.
        EXPECT_EQ(b.last_freq, o.last_freq);
        EXPECT_EQ(b.last_q, o.last_q);
        EXPECT_EQ(b.last_gain_db, o.last_gain_db);
        EXPECT_EQ(b.last_sample_rate, o.last_sample_rate);
        EXPECT_EQ(b.last_shape, o.last_shape);
    }
    EXPECT_EQ(p.solo_filter_l.s1, 0.0f);
    EXPECT_EQ(p.solo_filter_l.coeffs, solo_before.coeffs);
    EXPECT_EQ(rig.peak_l(), peak);
    EXPECT_EQ(rig.offset(5), offset);
    EXPECT_EQ(p.post_ring->write_count.load(), written);
    EXPECT_EQ(p.host_sample_rate->load(), 48000.0f);
    EXPECT_GT(rig.band(0).freq.smoother().steps_left(), 0); // glides go on

    // The next control point sets every band at once, mid-glide, and redesigns the detectors.
    std::vector<float> l = noise(1, 5);
    std::vector<float> r = noise(1, 6);
    // Shows the effect of the lowered flags: although the glides are still moving, the new
    // coefficients are in place without a ramp.
    rig.run(l, r);
    for (const BandDsp& b : p.bands) {
        EXPECT_EQ(b.section_a.ramp_left, 0);
        EXPECT_TRUE(b.coeffs_ready);
        EXPECT_TRUE(b.detector_ready);
    }
}

TEST(PrepareAudio, StoresTheRateAndClears) {
    Rig rig = busy_rig();
    EXPECT_TRUE(prepare_audio(rig.plugin, AudioSettings{96000.0f, 32, 1024}));
    EXPECT_EQ(rig.plugin.host_sample_rate->load(), 96000.0f);
    EXPECT_EQ(rig.plugin.bands[0].section_a.s1, 0.0f);
    // With the flag down, the first design at the new rate is set at once instead of being ramped
    // from coefficients made for the old one.
    EXPECT_FALSE(rig.plugin.bands[0].coeffs_ready);
    // The engine designs at the new rate from the next call on.
    std::vector<float> l = noise(1, 7);
    std::vector<float> r = noise(1, 8);
    rig.run(l, r);
    EXPECT_EQ(rig.plugin.bands[0].last_sample_rate, 96000.0f);
}

TEST(ProcessBlock, EngineFloorsTheSampleRateAt8000) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers zero, a rate below the floor and NaN, which must also end at 8000, as fmax(NaN, 8000)
    // does.
    for (float stored : {0.0f, 4000.0f, nan}) {
        Rig rig;
        rig.enable(0, 0, 1000.0f, 6.0f, 1.0f);
        // Stored after the rig is set up and without prepare_audio, so the floor has to come from
        // process_block itself.
        rig.plugin.host_sample_rate->store(stored);
        rig.run_silent(1);
        EXPECT_EQ(rig.plugin.bands[0].last_sample_rate, 8000.0f) << stored;
    }
}

} // namespace
} // namespace pv
