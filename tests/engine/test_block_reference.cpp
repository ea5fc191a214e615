// process_block against a sample-by-sample walk through the block steps written with the band
// operations alone: whatever the engine does to be fast must give the same bits.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_rig.h"

namespace pv {
namespace {

using test::noise;
using test::Rig;

// Walks the block one sample at a time and applies every effect on p that process_block must leave
// behind: smoother steps, band designs, envelopes, published offsets, both rings and the peaks.
// Each smoother moves exactly one step per sample on every path, whether the plug-in is bypassed,
// soloed or handed no channels, so glides stay in time with the sample count.
void reference_block(EqPlugin& p, float* const* ch, std::uint32_t nch, std::uint32_t n) {
    EqParams& P = *p.params;
    const float fs = std::fmax(p.host_sample_rate->load(std::memory_order_relaxed), 8000.0f);
    const bool bypass = P.bypass.plain();
    const EnvelopeCoeffs env = envelope_coeffs(fs);
    // The first band that is both enabled and soloed wins; solo on a disabled band is ignored.
    // With bands 2 and 5 soloed and band 2 disabled, solo becomes 5. It stays -1 when no band
    // qualifies, and the whole chain runs.
    int solo = -1;
    for (int j = 0; j < 8 && solo < 0; ++j) {
        if (P.bands[j].en.plain() && P.bands[j].solo.plain()) {
            solo = j;
        }
    }
    float pk_l = 0;
    float pk_r = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // The output gain takes its step before any branch, so its glide also goes on under
        // bypass, where g is not used.
        const float db = P.out_gain.next_smoothed();
        // At -100 dB and below the factor is an exact zero instead of a tiny number. Above that, 6
        // dB gives 10^0.3, about 1.995.
        const float g = db > -100.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;
        // Control points count from the start of the call, not from a running sample position: a
        // block of 40 samples has them at 0 and 32, and the next block starts again with one at 0.
        // Bypass skips them, so designs and offsets then keep their last values.
        if (!bypass && i % 32 == 0) {
            for (int j = 0; j < 8; ++j) {
                BandParams& b = P.bands[j];
                BandDsp& d = p.bands[j];
                // The three steps come before the check for a disabled band, so the glide of a
                // disabled band moves on as well and the band resumes at the right place once
                // enabled.
                const float freq = b.freq.next_smoothed();
                const float gain = b.gain.next_smoothed();
                const float q = b.q.next_smoothed();
                if (j == solo) {
                    // The solo filters listen at the band's gliding frequency, with Q held at 0.7
                    // or more and no gain. Both get the same coefficients, because the mode
                    // decides later which of them runs.
                    const BiquadCoeffs c = design_biquad(6, freq, std::fmax(q, 0.7f), 0, fs);
                    p.solo_filter_l.set_coeffs(c);
                    p.solo_filter_r.set_coeffs(c);
                }
                // A disabled band publishes an offset of zero, while its filter state, envelopes
                // and last design stay untouched.
                if (!b.en.plain()) {
                    (*p.dyn_gain_offsets)[j].store(0.0f);
                    continue;
                }
                // The dynamic part is the level's excess over the threshold, spread over 18 dB,
                // limited to 0..1 and scaled by the range. An envelope of 0.1 is -20 dB; with a
                // threshold of -29 dB the excess is 9 dB, so half the range applies, 6 dB for a
                // range of 12. The floor of 1e-6 keeps the logarithm finite on silence. The
                // envelope covers only samples before this control point, since the detectors run
                // further down.
                const float range = b.dyn.plain();
                bool active = std::fabs(range) > 0.05f;
                float t = 0;
                if (active) {
                    t = std::fmin(std::fmax(20.0f * std::log10(std::fmax(d.env_level, 1e-6f)) -
                                                b.thresh.plain(),
                                            0.0f) /
                                      18.0f,
                                  1.0f) *
                        range;
                }
                // The share by which the fast envelope leads the slow one. With 0.5 against 0.4 it
                // is 0.1 / 0.50001 * 2.2, about 0.44: split 1 then keeps 44 % of the gain and
                // split 2 keeps 56 %. Equal envelopes give 0, and the small addend keeps silence
                // from dividing by zero.
                const float x = std::fmax(d.env_fast - d.env_slow, 0.0f) /
                                std::fmax(d.env_fast + 1e-5f, 1e-5f) * 2.2f;
                float factor = 1;
                if (b.split.index() == 1) {
                    factor = std::fmin(1.0f, x);
                    // A split band is active even when its range is zero, because the factor alone
                    // makes its target follow the envelopes.
                    active = true;
                } else if (b.split.index() == 2) {
                    factor = 1.0f - std::fmin(1.0f, x);
                    active = true;
                }
                // The factor scales the static gain together with the dynamic part, and the limit
                // comes last. A gain of 18 with 12 dB of dynamics is cut from 30 to 24, so the
                // offset published below is 6 and not 12.
                const float target = std::clamp((gain + t) * factor, -24.0f, 24.0f);
                const int shape = b.shape.index() >= 7 ? 0 : b.shape.index();
                update_band_coeffs(d, shape, freq, q, target, fs, active);
                (*p.dyn_gain_offsets)[j].store(target - gain);
            }
        } else {
            // Samples between control points, and every sample under bypass, only move the
            // smoothers. The design at sample 32 therefore uses the 33rd step of the block, not
            // the second.
            for (BandParams& b : P.bands) {
                b.freq.next_smoothed();
                b.gain.next_smoothed();
                b.q.next_smoothed();
            }
        }
        // Without channels the control points and smoothers above have still run, but no audio is
        // touched and nothing enters the rings. The peaks then only decay.
        if (nch == 0) {
            continue;
        }
        // Both inputs are read before either output is written. This matters when the host passes
        // one buffer for both channels: the right output, written last, is what remains in it.
        const float L = ch[0][i];
        const float R = nch > 1 ? ch[1][i] : L;
        p.pre_ring->push((L + R) * 0.5f);
        float oL = L;
        float oR = R;
        // Bypass leaves the samples as they came, without output gain. Neither the chain nor the
        // detectors run, so their state stands still.
        if (bypass) {
        } else if (solo >= 0) {
            const int mode = P.bands[solo].mode.index();
            if (mode == 2) {
                // Side uses the right solo filter and Mid the left one, and the other filter keeps
                // its state. For L = 0.5 and R = 0.1 the Side input is 0.2, and the result returns
                // with opposite signs on the two outputs.
                const float y = p.solo_filter_r.process_sample((L - R) * 0.5f);
                oL = g * y;
                oR = -(g * y);
            } else if (mode == 1) {
                const float y = p.solo_filter_l.process_sample((L + R) * 0.5f);
                oL = oR = g * y;
            } else {
                oL = g * p.solo_filter_l.process_sample(L);
                oR = g * p.solo_filter_r.process_sample(R);
            }
        } else {
            float xl = L;
            float xr = R;
            // Taken once ahead of the chain, so every detector hears the dry mid signal and no
            // band's envelope depends on what the bands before it did.
            const float m_in = (L + R) * 0.5f;
            for (int j = 0; j < 8; ++j) {
                BandParams& b = P.bands[j];
                if (!b.en.plain()) {
                    continue;
                }
                const bool transient = b.split.index() == 1 || b.split.index() == 2;
                const bool level = std::fabs(b.dyn.plain()) > 0.05f;
                // Envelopes move only for bands that use them; in a static band they hold their
                // old values.
                if (transient || level) {
                    update_band_detector(p.bands[j], m_in, env, level, transient);
                }
                const int m = b.mode.index();
                // The second stage needs both slope 1 and shape 3 or 4; for other shapes the slope
                // setting has no effect.
                const bool cascade =
                    b.slope.index() == 1 && (b.shape.index() == 3 || b.shape.index() == 4);
                const StereoSample y =
                    process_band_sample(p.bands[j], xl, xr, m == 1 || m == 2 ? m : 0, cascade);
                xl = y.left;
                xr = y.right;
            }
            oL = g * xl;
            oR = g * xr;
        }
        ch[0][i] = oL;
        if (nch > 1) {
            ch[1][i] = oR;
        }
        p.post_ring->push((oL + oR) * 0.5f);
        // fmax drops a NaN operand, so a NaN output sample leaves the running peak as it was.
        pk_l = std::fmax(pk_l, std::fabs(oL));
        pk_r = std::fmax(pk_r, std::fabs(oR));
    }
    // A meter jumps up to a higher peak at once and otherwise falls by 0.85 per call, whatever the
    // block length: 1.0 becomes 0.85 and then 0.7225 over two silent blocks. An empty block decays
    // it too.
    p.peak_l->store(std::fmax(pk_l, 0.85f * p.peak_l->load()));
    p.peak_r->store(std::fmax(pk_r, 0.85f * p.peak_r->load()));
}

// Bit for bit, except that any NaN matches any NaN: which operand's payload an operation
// passes on is the compiler's choice, not the engine's.
bool same_value(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// The size check comes first because std::equal is given no end for b.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_value);
}

bool same_section(const BiquadSection& a, const BiquadSection& b) {
    return same_value(a.s1, b.s1) && same_value(a.s2, b.s2) && a.ramp_left == b.ramp_left &&
           same_value(a.coeffs.b0, b.coeffs.b0) && same_value(a.coeffs.b1, b.coeffs.b1) &&
           same_value(a.coeffs.b2, b.coeffs.b2) && same_value(a.coeffs.a1, b.coeffs.a1) &&
           same_value(a.coeffs.a2, b.coeffs.a2);
}

// Everything a later call reads: the five sections, the envelopes and the last design.
bool same_band(const BandDsp& a, const BandDsp& b) {
    return same_section(a.section_a, b.section_a) && same_section(a.section_b, b.section_b) &&
           same_section(a.section_a2, b.section_a2) && same_section(a.section_b2, b.section_b2) &&
           same_section(a.detector, b.detector) && same_value(a.env_level, b.env_level) &&
           same_value(a.env_fast, b.env_fast) && same_value(a.env_slow, b.env_slow) &&
           same_value(a.last_freq, b.last_freq) && same_value(a.last_q, b.last_q) &&
           same_value(a.last_gain_db, b.last_gain_db) &&
           same_value(a.last_sample_rate, b.last_sample_rate) && a.last_shape == b.last_shape &&
           a.coeffs_ready == b.coeffs_ready && a.detector_ready == b.detector_ready;
}

// A small xorshift generator, so the fixed seed below replays the same run everywhere. Its state
// must not be zero, which the shifts would map to zero for ever.
struct Random {
    std::uint32_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // The top 24 bits fit a float exactly, so the result lies in 0..1 and never reaches 1. Scaling
    // it by 7 and truncating thus gives at most index 6.
    float unit() { return float(next() >> 8) / 16777216.0f; }
    bool chance(float p) { return unit() < p; }
    // n must be above zero, as it is the divisor.
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

// Changes one band parameter the way the framework applies a host event.
void change_something(Random& rnd, Rig& a, Rig& b, bool stereo_only) {
    // All three draws are made ahead of the loop, so both rigs get the same change and each call
    // uses up the same amount of randomness whatever it picks.
    const int j = rnd.below(8);
    const int what = rnd.below(12);
    const float u = rnd.unit();
    for (Rig* rig : {&a, &b}) {
        BandParams& p = rig->band(j);
        switch (what) {
        case 0:
            p.en.set_plain(u < 0.7f);
            break;
        case 1:
            // Spreads the draws evenly over pitch from 20 Hz to 20 kHz: u = 0.5 gives about 632
            // Hz.
            Rig::glide(p.freq, 20.0f * std::pow(1000.0f, u), rig->rate);
            break;
        case 2:
            Rig::glide(p.gain, u * 36.0f - 18.0f, rig->rate);
            break;
        case 3:
            // Squaring favours low Q: u = 0.5 gives 4.15, about a quarter of the way up to 16.
            Rig::glide(p.q, 0.2f + u * u * 15.8f, rig->rate);
            break;
        case 4:
            p.shape.set_index(int(u * 7));
            break;
        case 5:
            p.mode.set_index(stereo_only ? 0 : int(u * 3));
            break;
        case 6:
            p.slope.set_index(u < 0.5f);
            break;
        case 7:
            // Three draws in ten switch the dynamics off; the others give a range from -7.2 up to
            // 18 dB.
            p.dyn.load_plain(u < 0.3f ? 0.0f : u * 36.0f - 18.0f);
            break;
        case 8:
            p.thresh.load_plain(-48.0f * u);
            break;
        case 9:
            // Solo is kept rare because a soloed band takes the chain out of the signal path, and
            // the chain is most of what is compared.
            p.solo.set_plain(u < 0.15f);
            break;
        case 10:
            p.split.set_index(int(u * 3));
            break;
        default:
            Rig::glide(rig->params().out_gain, u * 36.0f - 18.0f, rig->rate);
            break;
        }
    }
}

TEST(ProcessBlock, SameBitsAsTheStepByStepWalk) {
    Random rnd{12345};
    for (int round = 0; round < 60; ++round) {
        // Every other round keeps all bands in Stereo mode, the chains' fastest path.
        const bool stereo_only = round % 2 == 1;
        // 6000 Hz lies below the engine's floor of 8000, which its designs and envelopes use.
        const float rates[] = {44100.0f, 48000.0f, 6000.0f};
        // The rate cycles with period 3 and the mode restriction with period 2, so any six rounds
        // in a row pair each rate with both.
        Rig a(rates[round % 3]);
        Rig b(a.rate);
        for (int k = 0; k < 30; ++k) {
            change_something(rnd, a, b, stereo_only);
        }
        a.settle();
        b.settle();
        for (int block = 0; block < 30; ++block) {
            const int changes = rnd.below(4);
            for (int c = 0; c < changes; ++c) {
                change_something(rnd, a, b, stereo_only);
            }
            if (rnd.chance(0.05f)) {
                const bool on = !a.params().bypass.plain();
                a.params().bypass.set_plain(on);
                b.params().bypass.set_plain(on);
            }
            if (rnd.chance(0.03f)) {
                clear_filter_state(a.plugin);
                clear_filter_state(b.plugin);
            }
            // Lengths run from 0 to 299, which covers empty blocks, blocks shorter than one
            // stretch of 32 and blocks with up to ten control points.
            const std::uint32_t n = rnd.chance(0.1f) ? 0 : std::uint32_t(rnd.below(300));
            // One block in five draws 0 or 1 channels. The right buffers are compared even then,
            // which shows that a channel not handed over is not written.
            const std::uint32_t nch = rnd.chance(0.8f) ? 2 : std::uint32_t(rnd.below(2));
            const float amp = rnd.chance(0.2f) ? 1e-20f : 0.7f; // also the flush region
            std::vector<float> la = noise(n, rnd.next(), amp);
            std::vector<float> ra = noise(n, rnd.next(), amp);
            // Late in a round a sample may be out of all proportion; it must pass through both
            // the same way (a NaN then stays in the sections for good).
            if (block >= 27 && n > 0 && rnd.chance(0.5f)) {
                const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), 1e30f, -3e38f};
                la[rnd.below(int(n))] = odd[rnd.below(4)];
            }
            std::vector<float> lb = la;
            std::vector<float> rb = ra;
            // Now and then a host hands the same buffer for both channels.
            const bool shared = rnd.chance(0.05f);
            float* cha[2] = {la.data(), shared ? la.data() : ra.data()};
            float* chb[2] = {lb.data(), shared ? lb.data() : rb.data()};
            process_block(a.plugin, cha, nch, n);
            reference_block(b.plugin, chb, nch, n);
            // Asserting stops at the first difference. State carries over from block to block, so
            // later mismatches would only be echoes of that one.
            ASSERT_TRUE(same_bits(la, lb)) << round << "/" << block;
            ASSERT_TRUE(same_bits(ra, rb)) << round << "/" << block;
            ASSERT_TRUE(same_value(a.peak_l(), b.peak_l())) << round << "/" << block;
            ASSERT_TRUE(same_value(a.peak_r(), b.peak_r())) << round << "/" << block;
            ASSERT_TRUE(same_section(a.plugin.solo_filter_l, b.plugin.solo_filter_l));
            ASSERT_TRUE(same_section(a.plugin.solo_filter_r, b.plugin.solo_filter_r));
            for (int j = 0; j < 8; ++j) {
                ASSERT_TRUE(same_value(a.offset(j), b.offset(j))) << round << "/" << block;
                ASSERT_TRUE(same_band(a.plugin.bands[j], b.plugin.bands[j]))
                    << round << "/" << block << " band " << j;
            }
        }
        ASSERT_EQ(a.plugin.post_ring->write_count.load(), b.plugin.post_ring->write_count.load());
        EXPECT_TRUE(same_bits(test::ring_tail(*a.plugin.post_ring, 2048),
                              test::ring_tail(*b.plugin.post_ring, 2048)));
        EXPECT_TRUE(same_bits(test::ring_tail(*a.plugin.pre_ring, 2048),
                              test::ring_tail(*b.plugin.pre_ring, 2048)));
    }
}

// Chains that mix modes run band by band over each stretch; a Stereo 24 dB/oct cut among Mid
// and Side bands keeps both of its stages, also while the bands glide and ramp.
TEST(ProcessBlock, MixedModeChainsMatchTheStepByStepWalk) {
    struct Band {
        std::int32_t shape, slope, mode;
        float freq;
    };
    // The fields are shape, slope, mode and frequency. Every setup pairs at least one Stereo band
    // that has its second stage on with a band in Mid or Side.
    const std::vector<std::vector<Band>> setups = {
        {{3, 1, 0, 120.0f}, {0, 0, 1, 900.0f}},
        {{0, 0, 2, 400.0f}, {4, 1, 0, 6000.0f}, {0, 0, 0, 2500.0f}},
        {{3, 1, 1, 80.0f}, {4, 1, 2, 9000.0f}, {3, 1, 0, 200.0f}},
    };
    for (std::size_t n = 0; n < setups.size(); ++n) {
        SCOPED_TRACE(n);
        Rig a;
        Rig b;
        for (Rig* rig : {&a, &b}) {
            for (std::size_t j = 0; j < setups[n].size(); ++j) {
                const Band& x = setups[n][j];
                rig->enable(int(j), x.shape, x.freq, 4.0f, 1.2f);
                rig->band(int(j)).slope.set_index(x.slope);
                rig->band(int(j)).mode.set_index(x.mode);
            }
        }
        for (int block = 0; block < 12; ++block) {
            // Four blocks run on fixed settings before the glides begin, so steady and ramping
            // chains are both compared.
            if (block == 4) {
                for (Rig* rig : {&a, &b}) {
                    Rig::glide(rig->band(0).freq, 300.0f, rig->rate);
                    Rig::glide(rig->band(1).gain, -6.0f, rig->rate);
                }
            }
            // 200 samples are six full stretches of 32 and a rest of 8, so ramps also cross block
            // ends. The seeds for left and right never coincide, which keeps the Side signal from
            // vanishing.
            std::vector<float> la = noise(200, 7 + block);
            std::vector<float> ra = noise(200, 70 + block);
            std::vector<float> lb = la;
            std::vector<float> rb = ra;
            float* cha[2] = {la.data(), ra.data()};
            float* chb[2] = {lb.data(), rb.data()};
            process_block(a.plugin, cha, 2, 200);
            reference_block(b.plugin, chb, 2, 200);
            ASSERT_TRUE(same_bits(la, lb)) << block;
            ASSERT_TRUE(same_bits(ra, rb)) << block;
            for (std::size_t j = 0; j < setups[n].size(); ++j) {
                ASSERT_TRUE(same_band(a.plugin.bands[j], b.plugin.bands[j])) << block << " " << j;
            }
        }
    }
}

} // namespace
} // namespace pv
