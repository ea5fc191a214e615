#include "src/engine/biquad.h"
#include "tests/support/cookbook.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::cookbook;
using test::Raw;
using test::response;

// The single-precision sections normalized as the design does: times 1 / a0.
BiquadCoeffs single_precision(int shape, float f, float q, float gain_db, float rate) {
    const Raw<float> r = cookbook<float>(shape, f, q, gain_db, rate);
    const float inv = 1.0f / r.a0;
    return {r.b0 * inv, r.b1 * inv, r.b2 * inv, r.a1 * inv, r.a2 * inv};
}

double magnitude(const BiquadCoeffs& c, double f, double fs) {
    return std::abs(response(c.b0, c.b1, c.b2, 1.0, c.a1, c.a2, f, fs));
}

double magnitude(const Raw<double>& r, double f, double fs) {
    return std::abs(response(r.b0, r.b1, r.b2, r.a0, r.a1, r.a2, f, fs));
}

// The grid below checks over fifteen thousand points, so a failure has to name its own
// combination.
std::string where(int shape, float fs, float f, float q, float g, double probe) {
    return "shape " + std::to_string(shape) + " fs " + std::to_string(fs) + " f " +
           std::to_string(f) + " q " + std::to_string(q) + " gain " + std::to_string(g) + " at " +
           std::to_string(probe) + " Hz";
}

// The engine's float design against the double-precision cookbook, over shapes, frequencies,
// Q values, gains and rates, probed across the band. Each probe's bound is a quarter above what
// single precision itself gives there, and at least 0.02 dB: below 0.004 fs the float cosine
// leaves few bits for 1 - cos(w0), so a narrow 40 Hz shelf at 96 kHz is off by up to 1.3 dB,
// while most designs are within hundredths of a dB.
TEST(DesignBiquad, MagnitudeMatchesCookbook) {
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 8000.0f};
    const float freqs[] = {40.0f, 250.0f, 1000.0f, 3500.0f, 15000.0f};
    const float qs[] = {0.3f, 0.707f, 2.0f, 9.0f};
    const float gains[] = {-18.0f, -3.5f, 6.0f, 18.0f};
    const double probes[] = {0.25, 0.5, 0.9, 1.0, 1.1, 2.0, 4.0};
    for (int shape = 0; shape < 7; ++shape) {
        for (float fs : rates) {
            for (float f : freqs) {
                for (float q : qs) {
                    for (float g : gains) {
                        const BiquadCoeffs c = design_biquad(shape, f, q, g, fs);
                        const BiquadCoeffs single = single_precision(shape, f, q, g, fs);
                        const Raw<double> r = cookbook<double>(shape, f, q, g, fs);
                        for (double p : probes) {
                            const double pf = std::min(p * f, 0.49 * fs);
                            const double want = magnitude(r, pf, fs);
                            const double got = magnitude(c, pf, fs);
                            const double rounded = magnitude(single, pf, fs);
                            if (want > 1e-2) {
                                const double bound = std::max(
                                    0.02, 1.25 * std::abs(20.0 * std::log10(rounded / want)));
                                ASSERT_NEAR(20.0 * std::log10(got / want), 0.0, bound)
                                    << where(shape, fs, f, q, g, pf);
                            } else { // a notch's zero
                                const double bound =
                                    std::max(1e-3, 1.25 * std::abs(rounded - want));
                                ASSERT_NEAR(got, want, bound) << where(shape, fs, f, q, g, pf);
                            }
                        }
                    }
                }
            }
        }
    }
}

// The ends of a sine run through a section match the analytic gain: the section runs the same
// transfer function as the design.
TEST(BiquadSection, SineGainMatchesDesign) {
    struct Case {
        int shape;
        float f, q, gain, probe;
    };
    const Case cases[] = {{0, 1000, 1.0f, 9.0f, 1000}, {0, 1000, 1.0f, 9.0f, 3000},
                          {1, 200, 0.7f, -6.0f, 60},   {2, 6000, 0.7f, 12.0f, 15000},
                          {3, 500, 0.707f, 0, 125},    {4, 500, 0.707f, 0, 2000},
                          {5, 1000, 4.0f, 0, 1500},    {6, 2000, 2.0f, 0, 2000}};
    const double fs = 48000;
    for (const Case& k : cases) {
        BiquadSection s;
        s.set_coeffs(design_biquad(k.shape, k.f, k.q, k.gain, float(fs)));
        // Amplitude of the probe frequency in the second half second (a whole number of
        // periods at these probes), by correlation.
        std::complex<double> acc = 0;
        for (int n = 0; n < 48000; ++n) {
            const double ph = 2.0 * std::numbers::pi * k.probe * n / fs;
            const float y = s.process_sample(float(std::sin(ph)));
            if (n >= 24000) {
                acc += double(y) * std::polar(1.0, -ph);
            }
        }
        const double peak = 2.0 * std::abs(acc) / 24000.0;
        const double want = magnitude(cookbook<double>(k.shape, k.f, k.q, k.gain, fs), k.probe, fs);
        EXPECT_NEAR(peak, want, 2e-3 * std::max(want, 1.0)) << "shape " << k.shape;
    }
}

TEST(DesignBiquad, ClampsItsInputs) {
    struct Case {
        const char* what;
        float freq, q, rate;                // as given
        float want_freq, want_q, want_rate; // as designed
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A value that is not a number lands on the lower limit of its range. The frequency ceiling
    // uses the clamped rate, so 5000 Hz at rate 0 becomes 3760 Hz.
    const Case cases[] = {
        {"low frequency", 10, 1, 48000, 15, 1, 48000},
        {"above 0.47 fs at 44.1k", 21000, 1, 44100, 0.47f * 44100.0f, 1, 44100},
        {"above 0.47 fs at 32k", 16000, 1, 32000, 0.47f * 32000.0f, 1, 32000},
        {"rate 0", 5000, 1, 0, 0.47f * 8000.0f, 1, 8000},
        {"rate below the floor", 1000, 1, 4000, 1000, 1, 8000},
        {"rate not a number", 1000, 1, nan, 1000, 1, 8000},
        {"narrow q", 1000, 50, 48000, 1000, 24, 48000},
        {"wide q", 1000, 0.05f, 48000, 1000, 0.1f, 48000},
        {"q not a number", 1000, nan, 48000, 1000, 0.1f, 48000},
        {"frequency not a number", nan, 1, 48000, 15, 1, 48000},
    };
    for (int shape = 0; shape < 7; ++shape) {
        for (const Case& k : cases) {
            // Exact equality works because both sides go through the same float arithmetic once
            // the inputs are clamped.
            EXPECT_EQ(design_biquad(shape, k.freq, k.q, 6.0f, k.rate),
                      design_biquad(shape, k.want_freq, k.want_q, 6.0f, k.want_rate))
                << k.what << ", shape " << shape;
        }
    }
    // The clamped design is really the one at the clamp (not just self-consistent).
    const BiquadCoeffs c = design_biquad(4, 5000, 0.707f, 0, 0);
    // A low pass has a gain equal to its q at its corner, so 0.707 at 3760 Hz places the corner
    // there.
    EXPECT_NEAR(magnitude(c, 3760, 8000), 0.707, 2e-3);
}

TEST(DesignBiquad, GainOnlyMattersToBellAndShelves) {
    for (int shape = 0; shape < 3; ++shape) {
        const BiquadCoeffs c = design_biquad(shape, 1200, 1.3f, 0.0f, 48000);
        // At 0 dB the numerator and denominator are the same polynomial, which after normalising
        // leaves b0 = 1 and equal pairs.
        EXPECT_NEAR(c.b0, 1.0f, 1e-6f) << shape;
        EXPECT_NEAR(c.b1, c.a1, 1e-6f) << shape;
        EXPECT_NEAR(c.b2, c.a2, 1e-6f) << shape;
        EXPECT_NE(design_biquad(shape, 1200, 1.3f, 3.0f, 48000), c) << shape;
    }
    for (int shape = 3; shape < 7; ++shape) {
        EXPECT_EQ(design_biquad(shape, 1200, 1.3f, -12.0f, 48000),
                  design_biquad(shape, 1200, 1.3f, 12.0f, 48000))
            << shape;
    }
    // A band pass peaks at 0 dB whatever the gain argument.
    EXPECT_NEAR(magnitude(design_biquad(6, 1200, 3.0f, 18.0f, 48000), 1200, 48000), 1.0, 1e-4);
    // Out-of-range shape indices design a Bell.
    EXPECT_EQ(design_biquad(7, 1200, 1.3f, 6.0f, 48000), design_biquad(0, 1200, 1.3f, 6.0f, 48000));
}

TEST(BiquadSection, IdentityPassesInputUnchanged) {
    BiquadSection s;
    // 3e-30 lies below the flush threshold of the state and still has to come out unchanged:
    // flushing applies to the stored state, not to the output.
    for (float x : {0.5f, -1.25f, 3e-30f, 1e9f}) {
        EXPECT_EQ(s.process_sample(x), x);
        EXPECT_EQ(s.s1, 0.0f);
        EXPECT_EQ(s.s2, 0.0f);
    }
}

TEST(BiquadSection, RampLandsAfter32SamplesAndRestartsFromPartWay) {
    const BiquadCoeffs from = design_biquad(0, 1000, 1, -6, 48000);
    const BiquadCoeffs to = design_biquad(0, 1500, 2, 6, 48000);
    BiquadSection s;
    s.set_coeffs(from);
    s.ramp_to(to);
    EXPECT_EQ(s.ramp_left, 32);
    EXPECT_EQ(s.coeffs, from); // the ramp starts with the next sample
    s.process_sample(0.1f);
    EXPECT_NE(s.coeffs, from); // the first sample already moved one step
    for (int n = 1; n < 32; ++n) {
        s.process_sample(0.1f);
    }
    EXPECT_EQ(s.ramp_left, 0);
    // The target is approached by repeated addition of a rounded step, so the landing is compared
    // with a small tolerance.
    for (float BiquadCoeffs::*m : {&BiquadCoeffs::b0, &BiquadCoeffs::b1, &BiquadCoeffs::b2,
                                   &BiquadCoeffs::a1, &BiquadCoeffs::a2}) {
        EXPECT_NEAR(s.coeffs.*m, to.*m, 1e-6f);
    }
    const BiquadCoeffs landed = s.coeffs;
    // With the counter at 0 a further sample must not add another step, or the coefficients would
    // drift past the target.
    s.process_sample(0.1f);
    EXPECT_EQ(s.coeffs, landed);

    // A second ramp_to after 10 samples glides 32 fresh samples from where the first had got to.
    BiquadSection t;
    t.set_coeffs(from);
    t.ramp_to(to);
    for (int n = 0; n < 10; ++n) {
        t.process_sample(0.0f);
    }
    const BiquadCoeffs part_way = t.coeffs;
    t.ramp_to(from);
    EXPECT_EQ(t.ramp_left, 32);
    // The step is the remaining distance over 32, measured from the current coefficients and not
    // from the old target.
    EXPECT_FLOAT_EQ(t.coeff_step.b0, (from.b0 - part_way.b0) * 0.03125f);
    EXPECT_FLOAT_EQ(t.coeff_step.a1, (from.a1 - part_way.a1) * 0.03125f);
    for (int n = 0; n < 31; ++n) {
        t.process_sample(0.0f);
    }
    EXPECT_EQ(t.ramp_left, 1);
    t.process_sample(0.0f);
    EXPECT_NEAR(t.coeffs.b0, from.b0, 1e-6f);
    EXPECT_NEAR(t.coeffs.a2, from.a2, 1e-6f);
}

// The flush works on the state a sample leaves behind: below 1e-24 in magnitude becomes 0;
// the threshold itself, larger values and NaN stay.
TEST(BiquadSection, FlushesTinyStateOnly) {
    // NaN compares false with everything, so it needs isnan below in place of an equality check.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        bool flushed;
    };
    const Case cases[] = {{1e-25f, true},   {-1e-25f, true}, {9.9e-25f, true}, {1e-24f, false},
                          {-3e-20f, false}, {1e-20f, false}, {nan, false}};
    for (const Case& k : cases) {
        // b1 = b2 = 1 and b0 = 0: y = 0 and both states take x itself.
        BiquadSection s;
        s.set_coeffs({0.0f, 1.0f, 1.0f, 0.0f, 0.0f});
        s.process_sample(k.x);
        if (k.flushed) {
            EXPECT_EQ(s.s1, 0.0f) << k.x;
            EXPECT_EQ(s.s2, 0.0f) << k.x;
        } else if (std::isnan(k.x)) {
            EXPECT_TRUE(std::isnan(s.s1));
            EXPECT_TRUE(std::isnan(s.s2));
        } else {
            EXPECT_EQ(s.s1, k.x);
            EXPECT_EQ(s.s2, k.x);
        }
    }
}

TEST(BiquadSection, SetAndClearTouchOnlyTheirOwnFields) {
    BiquadSection s;
    s.set_coeffs(design_biquad(0, 1000, 1, 6, 48000));
    for (int n = 0; n < 5; ++n) {
        s.process_sample(0.5f);
    }
    s.ramp_to(design_biquad(0, 2000, 1, 6, 48000));
    s.process_sample(0.5f);
    // By now the state has built up and 31 ramp samples remain, so a field that is wrongly reset
    // or kept shows up.
    const BiquadSection before = s;

    s.set_coeffs(IDENTITY_COEFFS);
    EXPECT_EQ(s.s1, before.s1);
    EXPECT_EQ(s.s2, before.s2);
    EXPECT_EQ(s.ramp_left, 0);
    EXPECT_EQ(s.coeff_step, before.coeff_step);

    // Restoring the snapshot gives clear_state the same running ramp that set_coeffs has just
    // cancelled.
    s = before;
    s.clear_state();
    EXPECT_EQ(s.s1, 0.0f);
    EXPECT_EQ(s.s2, 0.0f);
    EXPECT_EQ(s.ramp_left, 0);
    EXPECT_EQ(s.coeffs, before.coeffs); // part-way coefficients of the cancelled ramp stay
    EXPECT_EQ(s.coeff_step, before.coeff_step);
}

} // namespace
} // namespace pv
