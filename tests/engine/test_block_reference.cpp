// process_block against a sample-by-sample walk through the block steps written with the band
// operations alone: whatever the engine does to be fast, on whichever lane path, must give the
// same bits.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/engine/lane_path.h"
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
template <typename Rigs>
void change_something(Random& rnd, Rigs& rigs, bool stereo_only) {
    const int j = rnd.below(8);
    const int what = rnd.below(12);
    const float u = rnd.unit();
    rigs.each([&](Rig& r) {
        Rig* rig = &r;
        BandParams& p = rig->band(j);
        switch (what) {
        case 0:
            p.en.set_plain(u < 0.7f);
            break;
        case 1:
            Rig::glide(p.freq, 20.0f * std::pow(1000.0f, u), rig->rate);
            break;
        case 2:
            Rig::glide(p.gain, u * 36.0f - 18.0f, rig->rate);
            break;
        case 3:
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
            p.dyn.load_plain(u < 0.3f ? 0.0f : u * 36.0f - 18.0f);
            break;
        case 8:
            p.thresh.load_plain(-48.0f * u);
            break;
        case 9:
            p.solo.set_plain(u < 0.15f);
            break;
        case 10:
            p.split.set_index(int(u * 3));
            break;
        default:
            Rig::glide(rig->params().out_gain, u * 36.0f - 18.0f, rig->rate);
            break;
        }
    });
}

// The lane paths this processor runs, each with its own engine, beside one reference engine.
struct PathRigs {
    std::vector<LanePath> paths;
    std::vector<std::unique_ptr<Rig>> rigs; // one per path, then the reference
    explicit PathRigs(float rate) {
        for (LanePath path : ALL_LANE_PATHS) {
            if (lane_path_supported(path)) {
                paths.push_back(path);
            }
        }
        for (std::size_t i = 0; i <= paths.size(); ++i) {
            rigs.push_back(std::make_unique<Rig>(rate));
        }
    }
    ~PathRigs() { use_lane_path(widest_lane_path()); }
    Rig& reference() { return *rigs.back(); }
    template <typename F>
    void each(F f) {
        for (auto& rig : rigs) {
            f(*rig);
        }
    }
    // The same input through every path and the reference walk; the buffers of every path must
    // end up as the reference's.
    void process(const std::vector<float>& l, const std::vector<float>& r, std::uint32_t nch,
                 std::uint32_t n, bool shared, std::vector<std::vector<float>>& out_l,
                 std::vector<std::vector<float>>& out_r) {
        out_l.assign(rigs.size(), l);
        out_r.assign(rigs.size(), r);
        for (std::size_t i = 0; i < rigs.size(); ++i) {
            float* ch[2] = {out_l[i].data(), shared ? out_l[i].data() : out_r[i].data()};
            if (i < paths.size()) {
                use_lane_path(paths[i]);
                process_block(rigs[i]->plugin, ch, nch, n);
            } else {
                reference_block(rigs[i]->plugin, ch, nch, n);
            }
        }
    }
};

// Names the paths that ran, so a log shows what this processor covered.
std::string ran(const PathRigs& rigs) {
    std::string s;
    for (LanePath path : ALL_LANE_PATHS) {
        const bool runs = std::find(rigs.paths.begin(), rigs.paths.end(), path) != rigs.paths.end();
        s += std::string(s.empty() ? "" : ", ") + lane_path_name(path) +
             (runs ? " ran" : " skipped: not on this processor");
    }
    return s;
}

// Every lane path against the walk: the outputs, meters, offsets and every band's state after
// each block, over random set-ups with glides, ramps, redesigns, solo, bypass, resets, every
// mode and slope, and samples in the flush region or out of all proportion.
TEST(ProcessBlock, EveryLanePathGivesTheBitsOfTheStepByStepWalk) {
    Random rnd{12345};
    std::string paths_ran;
    for (int round = 0; round < 60; ++round) {
        // Every other round keeps all bands in Stereo mode, the chains' fastest path.
        const bool stereo_only = round % 2 == 1;
        // 6000 Hz lies below the engine's floor of 8000, which its designs and envelopes use.
        const float rates[] = {44100.0f, 48000.0f, 6000.0f};
        PathRigs rigs(rates[round % 3]);
        if (round == 0) {
            paths_ran = ran(rigs);
            std::printf("lane paths: %s\n", paths_ran.c_str());
            RecordProperty("lane_paths", paths_ran);
        }
        Rig& b = rigs.reference();
        for (int k = 0; k < 30; ++k) {
            change_something(rnd, rigs, stereo_only);
        }
        rigs.each([](Rig& r) { r.settle(); });
        for (int block = 0; block < 30; ++block) {
            const int changes = rnd.below(4);
            for (int c = 0; c < changes; ++c) {
                change_something(rnd, rigs, stereo_only);
            }
            if (rnd.chance(0.05f)) {
                const bool on = !b.params().bypass.plain();
                rigs.each([&](Rig& r) { r.params().bypass.set_plain(on); });
            }
            if (rnd.chance(0.03f)) {
                rigs.each([](Rig& r) { clear_filter_state(r.plugin); });
            }
            const std::uint32_t n = rnd.chance(0.1f) ? 0 : std::uint32_t(rnd.below(300));
            const std::uint32_t nch = rnd.chance(0.8f) ? 2 : std::uint32_t(rnd.below(2));
            const float amp = rnd.chance(0.2f) ? 1e-20f : 0.7f; // also the flush region
            std::vector<float> l = noise(n, rnd.next(), amp);
            std::vector<float> r = noise(n, rnd.next(), amp);
            // Late in a round a sample may be out of all proportion; it must pass through both
            // the same way (a NaN then stays in the sections for good).
            if (block >= 27 && n > 0 && rnd.chance(0.5f)) {
                const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), 1e30f, -3e38f};
                l[rnd.below(int(n))] = odd[rnd.below(4)];
            }
            // Now and then a host hands the same buffer for both channels.
            const bool shared = rnd.chance(0.05f);
            std::vector<std::vector<float>> out_l;
            std::vector<std::vector<float>> out_r;
            rigs.process(l, r, nch, n, shared, out_l, out_r);
            for (std::size_t i = 0; i < rigs.paths.size(); ++i) {
                Rig& a = *rigs.rigs[i];
                const std::string at = std::string(lane_path_name(rigs.paths[i])) + " " +
                                       std::to_string(round) + "/" + std::to_string(block);
                ASSERT_TRUE(same_bits(out_l[i], out_l.back())) << at;
                ASSERT_TRUE(same_bits(out_r[i], out_r.back())) << at;
                ASSERT_TRUE(same_value(a.peak_l(), b.peak_l())) << at;
                ASSERT_TRUE(same_value(a.peak_r(), b.peak_r())) << at;
                ASSERT_TRUE(same_section(a.plugin.solo_filter_l, b.plugin.solo_filter_l)) << at;
                ASSERT_TRUE(same_section(a.plugin.solo_filter_r, b.plugin.solo_filter_r)) << at;
                for (int j = 0; j < 8; ++j) {
                    ASSERT_TRUE(same_value(a.offset(j), b.offset(j))) << at;
                    ASSERT_TRUE(same_band(a.plugin.bands[j], b.plugin.bands[j]))
                        << at << " band " << j;
                }
            }
        }
        for (std::size_t i = 0; i < rigs.paths.size(); ++i) {
            Rig& a = *rigs.rigs[i];
            ASSERT_EQ(a.plugin.post_ring->write_count.load(),
                      b.plugin.post_ring->write_count.load());
            EXPECT_TRUE(same_bits(test::ring_tail(*a.plugin.post_ring, 2048),
                                  test::ring_tail(*b.plugin.post_ring, 2048)));
            EXPECT_TRUE(same_bits(test::ring_tail(*a.plugin.pre_ring, 2048),
                                  test::ring_tail(*b.plugin.pre_ring, 2048)));
        }
    }
}

// Chains that mix modes run Mid and Side bands as lanes of the same wave as the Stereo ones;
// a Stereo 24 dB/oct cut among Mid and Side bands keeps both of its stages, also while the
// bands glide and ramp. The last set-up fills every stage of the widest wave.
TEST(ProcessBlock, MixedModeChainsMatchTheStepByStepWalkOnEveryLanePath) {
    struct Band {
        std::int32_t shape, slope, mode;
        float freq;
    };
    const std::vector<std::vector<Band>> setups = {
        {{3, 1, 0, 120.0f}, {0, 0, 1, 900.0f}},
        {{0, 0, 2, 400.0f}, {4, 1, 0, 6000.0f}, {0, 0, 0, 2500.0f}},
        {{3, 1, 1, 80.0f}, {4, 1, 2, 9000.0f}, {3, 1, 0, 200.0f}},
        {{3, 1, 1, 60.0f},
         {4, 1, 2, 12000.0f},
         {3, 1, 0, 150.0f},
         {4, 1, 1, 9000.0f},
         {3, 1, 2, 300.0f},
         {4, 1, 0, 15000.0f},
         {3, 1, 1, 40.0f},
         {4, 1, 2, 7000.0f}},
    };
    for (std::size_t n = 0; n < setups.size(); ++n) {
        SCOPED_TRACE(n);
        PathRigs rigs(48000.0f);
        rigs.each([&](Rig& rig) {
            for (std::size_t j = 0; j < setups[n].size(); ++j) {
                const Band& x = setups[n][j];
                rig.enable(int(j), x.shape, x.freq, 4.0f, 1.2f);
                rig.band(int(j)).slope.set_index(x.slope);
                rig.band(int(j)).mode.set_index(x.mode);
            }
        });
        for (int block = 0; block < 12; ++block) {
            if (block == 4) {
                rigs.each([](Rig& rig) {
                    Rig::glide(rig.band(0).freq, 300.0f, rig.rate);
                    Rig::glide(rig.band(1).gain, -6.0f, rig.rate);
                });
            }
            std::vector<std::vector<float>> out_l;
            std::vector<std::vector<float>> out_r;
            // Silence first: with every state at rest the joins give exact zeros, whose sign
            // the per-sample rules fix.
            const float amp = block == 0 ? 0.0f : 0.5f;
            rigs.process(noise(200, 7 + block, amp), noise(200, 70 + block, amp), 2, 200, false,
                         out_l, out_r);
            for (std::size_t i = 0; i < rigs.paths.size(); ++i) {
                const char* path = lane_path_name(rigs.paths[i]);
                ASSERT_TRUE(same_bits(out_l[i], out_l.back())) << path << " " << block;
                ASSERT_TRUE(same_bits(out_r[i], out_r.back())) << path << " " << block;
                for (std::size_t j = 0; j < setups[n].size(); ++j) {
                    ASSERT_TRUE(
                        same_band(rigs.rigs[i]->plugin.bands[j], rigs.reference().plugin.bands[j]))
                        << path << " " << block << " " << j;
                }
            }
        }
    }
}

// One engine where change_something expects a set of them.
struct OneRig {
    Rig rig;
    explicit OneRig(float rate) : rig(rate) {}
    template <typename F>
    void each(F f) {
        f(rig);
    }
};

// The bits of random set-ups through the widest lane path, as one hash.
std::uint64_t walk_hash() {
    Random rnd{777};
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const std::vector<float>& v) {
        for (float x : v) {
            h = (h ^ std::bit_cast<std::uint32_t>(x)) * 1099511628211ull;
        }
    };
    use_lane_path(widest_lane_path());
    for (int round = 0; round < 12; ++round) {
        const float rates[] = {44100.0f, 48000.0f, 96000.0f};
        OneRig one(rates[round % 3]);
        for (int k = 0; k < 30; ++k) {
            change_something(rnd, one, false);
        }
        for (int block = 0; block < 20; ++block) {
            change_something(rnd, one, false);
            std::vector<float> l = noise(256, rnd.next(), 0.7f);
            std::vector<float> r = noise(256, rnd.next(), 0.7f);
            float* ch[2] = {l.data(), r.data()};
            process_block(one.rig.plugin, ch, 2, 256);
            mix(l);
            mix(r);
            std::vector<float> offsets;
            for (int j = 0; j < 8; ++j) {
                offsets.push_back(one.rig.offset(j));
            }
            mix(offsets);
        }
    }
    return h;
}

// The C library picks its sin, cos, exp and pow for the processor (with fused multiply-adds where
// the processor has them): the designs, envelopes and gains, and with them the output, must not
// depend on that pick. A second run of this test in a child process, told by the library's
// tunables to take the variants without fused multiply-adds, must give the same bits.
TEST(ProcessBlock, TheMathLibrarysVariantsForTheProcessorGiveTheSameBits) {
    if (std::getenv("PV_PRINT_WALK_HASH") != nullptr) {
        std::printf("walk hash %016llx\n", static_cast<unsigned long long>(walk_hash()));
        return;
    }
    const std::uint64_t here = walk_hash();
    char exe[4096];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(len, 0);
    exe[len] = '\0';
    const std::string command =
        "PV_PRINT_WALK_HASH=1 GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX512F '" +
        std::string(exe) +
        "' --gtest_filter=ProcessBlock.TheMathLibrarysVariantsForTheProcessorGiveTheSameBits";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    unsigned long long there = 0;
    bool found = false;
    char line[512];
    while (std::fgets(line, sizeof line, child) != nullptr) {
        found = found || std::sscanf(line, "walk hash %llx", &there) == 1;
    }
    ASSERT_EQ(pclose(child), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(there, here);
}

} // namespace
} // namespace pv
