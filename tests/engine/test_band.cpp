/*
 * Exercises one equaliser band through its free functions. update_band_coeffs compares the wanted
 * settings with the last ones used, then leaves the four sections alone, starts a 32-sample ramp
 * or sets new coefficients at once. process_band_sample runs the sections that the mode and
 * cascade call for, and only those advance their ramps. The detector is tuned separately, and
 * update_band_detector turns its output into three envelopes. Expected coefficients come from
 * design_biquad itself, so the tests cover when and where a design is applied, not whether its
 * curve is right.
 */
#include "src/engine/band.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace pv {
namespace {

constexpr float FS = 48000.0f;

// The floats are compared exactly, so sections match only when the same arithmetic was done on the
// same samples. The ramp's step size is not compared.
bool same_state(const BiquadSection& a, const BiquadSection& b) {
    return a.s1 == b.s1 && a.s2 == b.s2 && a.ramp_left == b.ramp_left && a.coeffs == b.coeffs;
}

BandDsp designed_band() {
    BandDsp band;
    update_band_coeffs(band, 0, 1000.0f, 1.0f, 6.0f, FS, true);
    return band;
}

TEST(UpdateBandCoeffs, FirstDesignIsSetAtOnce) {
    BandDsp band;
    update_band_coeffs(band, 0, 1000.0f, 1.0f, 6.0f, FS, false);
    const BiquadCoeffs c = design_biquad(0, 1000.0f, 1.0f, 6.0f, FS);
    // All four sections receive the design, including the second stages that run only in a
    // cascade, so they already hold it when the cascade is switched on.
    for (const BiquadSection* s :
         {&band.section_a, &band.section_b, &band.section_a2, &band.section_b2}) {
        EXPECT_EQ(s->coeffs, c);
        EXPECT_EQ(s->ramp_left, 0);
    }
    EXPECT_TRUE(band.coeffs_ready);
    EXPECT_FALSE(band.detector_ready); // not dynamic: no detector yet
    EXPECT_EQ(band.last_freq, 1000.0f);
    EXPECT_EQ(band.last_gain_db, 6.0f);
    EXPECT_EQ(band.last_sample_rate, FS);
}

// From a band designed at 1000 Hz, Q 1, +6 dB, 48 kHz, Bell (detector designed too).
TEST(UpdateBandCoeffs, ThresholdsDecideBetweenNothingRampAndSet) {
    enum Outcome { none, ramp, set };
    struct Case {
        const char* what;
        std::uint32_t shape;
        float freq, q, gain, rate;
        Outcome band;
        bool detector_redesigned;
    };
    // The rows bracket each threshold: between 0.04 and 0.06 Hz, 0.015 and 0.03 dB, 0.001 and
    // 0.003 in q. Shape and rate changes are set at once instead of ramped. The detector ignores
    // gain and shape, as its own design uses a fixed shape and 0 dB. Comparisons with NaN are
    // false, so a NaN frequency exceeds no threshold and the last good design stays.
    const Case cases[] = {
        {"same settings", 0, 1000.0f, 1.0f, 6.0f, FS, none, false},
        {"freq +0.04 Hz", 0, 1000.04f, 1.0f, 6.0f, FS, none, false},
        {"freq +0.06 Hz", 0, 1000.06f, 1.0f, 6.0f, FS, ramp, true},
        {"gain +0.015 dB", 0, 1000.0f, 1.0f, 6.015f, FS, none, false},
        {"gain +0.03 dB", 0, 1000.0f, 1.0f, 6.03f, FS, ramp, false},
        {"q +0.001", 0, 1000.0f, 1.001f, 6.0f, FS, none, false},
        {"q +0.003", 0, 1000.0f, 1.003f, 6.0f, FS, ramp, true},
        {"shape Bell to Notch", 5, 1000.0f, 1.0f, 6.0f, FS, set, false},
        {"rate +0.5 Hz", 0, 1000.0f, 1.0f, 6.0f, FS + 0.5f, none, false},
        {"rate 48000 to 44100", 0, 1000.0f, 1.0f, 6.0f, 44100.0f, set, true},
        {"freq not a number", 0, std::numeric_limits<float>::quiet_NaN(), 1.0f, 6.0f, FS, none,
         false},
    };
    // Marks the detector so that any rewrite shows. Without it, the gain row could not tell a
    // needless redesign from none, because both would leave the same coefficients.
    const BiquadCoeffs sentinel{9, 9, 9, 9, 9};
    for (const Case& k : cases) {
        // A new band for each row keeps one case's change from counting towards the next one's
        // threshold.
        BandDsp band = designed_band();
        band.section_a.s1 = 0.25f; // states must survive every outcome
        band.section_b2.s2 = -0.5f;
        band.detector.coeffs = sentinel;
        const BandDsp before = band;
        update_band_coeffs(band, k.shape, k.freq, k.q, k.gain, k.rate, true);

        // For the NaN row this result is never looked at, since that outcome compares with the old
        // coefficients only.
        const BiquadCoeffs c = design_biquad(k.shape, k.freq, k.q, k.gain, k.rate);
        for (const BiquadSection* s :
             {&band.section_a, &band.section_b, &band.section_a2, &band.section_b2}) {
            switch (k.band) {
            case none:
                EXPECT_EQ(s->coeffs, before.section_a.coeffs) << k.what;
                EXPECT_EQ(s->ramp_left, 0) << k.what;
                break;
            case ramp:
                // Starting a ramp moves nothing yet: it stores a step of 1/32 of the distance, and
                // the coefficients change only when the section next runs.
                EXPECT_EQ(s->coeffs, before.section_a.coeffs) << k.what;
                EXPECT_EQ(s->ramp_left, 32) << k.what;
                EXPECT_FLOAT_EQ(s->coeff_step.b0, (c.b0 - before.section_a.coeffs.b0) / 32)
                    << k.what;
                break;
            case set:
                EXPECT_EQ(s->coeffs, c) << k.what;
                EXPECT_EQ(s->ramp_left, 0) << k.what;
                break;
            }
        }
        EXPECT_EQ(band.section_a.s1, 0.25f) << k.what;
        EXPECT_EQ(band.section_b2.s2, -0.5f) << k.what;
        // The remembered settings change only along with a design. If ignored changes were
        // remembered too, a slow drift of 0.04 Hz at a time would never add up to a redesign.
        EXPECT_EQ(band.last_freq, k.band == none ? 1000.0f : k.freq) << k.what;
        EXPECT_EQ(band.last_shape, k.band == none ? 0 : k.shape) << k.what;
        if (k.detector_redesigned) {
            EXPECT_EQ(band.detector.coeffs, design_biquad(6, k.freq, k.q, 0.0f, k.rate)) << k.what;
        } else {
            EXPECT_EQ(band.detector.coeffs, sentinel) << k.what;
        }
    }
}

TEST(UpdateBandCoeffs, RampMayStartPartWayThroughAnother) {
    BandDsp band = designed_band();
    update_band_coeffs(band, 0, 1000.0f, 1.0f, 9.0f, FS, false);
    // Ten samples in mode 0 without cascade run section_a and section_b only, leaving 32 - 10 = 22
    // steps there.
    for (int n = 0; n < 10; ++n) {
        process_band_sample(band, 0.1f, 0.1f, 0, false);
    }
    const BiquadCoeffs part_way = band.section_a.coeffs;
    EXPECT_EQ(band.section_a.ramp_left, 22);
    EXPECT_EQ(band.section_a2.ramp_left, 32); // not run: waits where it was
    // The new target arrives with 22 steps still to go. The ramp restarts at 32 from the values
    // reached so far, not from the old target, so the coefficients do not jump.
    update_band_coeffs(band, 0, 1000.0f, 1.0f, 3.0f, FS, false);
    const BiquadCoeffs c = design_biquad(0, 1000.0f, 1.0f, 3.0f, FS);
    EXPECT_EQ(band.section_a.ramp_left, 32);
    EXPECT_FLOAT_EQ(band.section_a.coeff_step.b0, (c.b0 - part_way.b0) * 0.03125f);
}

TEST(UpdateBandCoeffs, DetectorRule) {
    // A band that turns dynamic at Q 0.5 listens through a Q 0.7 band pass; NaN Q gives 0.7 too.
    for (float q : {0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        BandDsp band;
        update_band_coeffs(band, 0, 800.0f, q, 0.0f, FS, true);
        EXPECT_TRUE(band.detector_ready);
        EXPECT_EQ(band.detector.coeffs, design_biquad(6, 800.0f, 0.7f, 0.0f, FS)) << q;
    }
    // A frequency move while not dynamic follows the band design only, so the detector keeps
    // its old tuning when the band turns dynamic again.
    BandDsp band = designed_band();
    const BiquadCoeffs old_detector = band.detector.coeffs;
    update_band_coeffs(band, 0, 2000.0f, 1.0f, 6.0f, FS, false);
    // Nothing differs from the last settings here, so turning dynamic on does not by itself retune
    // a detector that is already designed.
    update_band_coeffs(band, 0, 2000.0f, 1.0f, 6.0f, FS, true);
    EXPECT_EQ(band.detector.coeffs, old_detector);
    // A move of 0.1 Hz is over the threshold, and with dynamic on it brings the detector to the
    // new frequency too.
    update_band_coeffs(band, 0, 2000.1f, 1.0f, 6.0f, FS, true);
    EXPECT_EQ(band.detector.coeffs, design_biquad(6, 2000.1f, 1.0f, 0.0f, FS));
}

// Which sections run in each mode, and how the outputs are made of them.
TEST(ProcessBandSample, RoutesByModeAndCascade) {
    // These inputs give mid 0.25 and side 0.5. All four values differ and are exact in binary, so
    // a swapped channel or wrong input shows up in an exact comparison.
    const float l = 0.75f;
    const float r = -0.25f;
    const float m = (l + r) * 0.5f;
    const float s = (l - r) * 0.5f;
    for (std::uint32_t mode = 0; mode < 3; ++mode) {
        for (bool cascade : {false, true}) {
            BandDsp band;
            update_band_coeffs(band, 3, 300.0f, 0.707f, 0.0f, FS, false);
            band.section_a2.s1 = 0.125f; // a resting second stage keeps this
            band.section_b2.s1 = 0.125f;
            // Copied once the preset states are in place, so both bands start alike; the reference
            // is then driven by hand, one section at a time.
            BandDsp ref = band;
            const StereoSample y = process_band_sample(band, l, r, mode, cascade);
            float want_l = 0;
            float want_r = 0;
            if (mode == 0) {
                want_l = ref.section_a.process_sample(l);
                want_r = ref.section_b.process_sample(r);
                if (cascade) {
                    want_l = ref.section_a2.process_sample(want_l);
                    want_r = ref.section_b2.process_sample(want_r);
                }
            } else if (mode == 1) {
                // Mode 1 filters the mid through section_a and adds the side back unfiltered: left
                // is mid plus side, right is mid minus side.
                float mm = ref.section_a.process_sample(m);
                if (cascade) {
                    mm = ref.section_a2.process_sample(mm);
                }
                want_l = mm + s;
                want_r = mm - s;
            } else {
                // Mode 2 is the reverse: section_b filters the side, and the mid passes through as
                // it is.
                float ss = ref.section_b.process_sample(s);
                if (cascade) {
                    ss = ref.section_b2.process_sample(ss);
                }
                want_l = m + ss;
                want_r = m - ss;
            }
            EXPECT_EQ(y.left, want_l) << mode << cascade;
            EXPECT_EQ(y.right, want_r) << mode << cascade;
            // The reference ran exactly the sections the band should have.
            EXPECT_TRUE(same_state(band.section_a, ref.section_a)) << mode << cascade;
            EXPECT_TRUE(same_state(band.section_b, ref.section_b)) << mode << cascade;
            EXPECT_TRUE(same_state(band.section_a2, ref.section_a2)) << mode << cascade;
            EXPECT_TRUE(same_state(band.section_b2, ref.section_b2)) << mode << cascade;
            if (!cascade) {
                EXPECT_EQ(band.section_a2.s1, 0.125f);
            }
        }
    }
    // Mid with equal channels gives (m', m'); Side at rest passes equal channels untouched.
    BandDsp mid;
    update_band_coeffs(mid, 0, 1000.0f, 1.0f, 12.0f, FS, false);
    const StereoSample ym = process_band_sample(mid, 0.5f, 0.5f, 1, false);
    EXPECT_EQ(ym.left, ym.right);
    // A difference from the input shows that the filter really ran; equal outputs alone would also
    // fit a band that does nothing.
    EXPECT_NE(ym.left, 0.5f);
    BandDsp side;
    update_band_coeffs(side, 0, 1000.0f, 1.0f, 12.0f, FS, false);
    const StereoSample ys = process_band_sample(side, 0.5f, 0.5f, 2, false);
    EXPECT_EQ(ys.left, 0.5f);
    EXPECT_EQ(ys.right, 0.5f);
}

TEST(UpdateBandDetector, EnvelopesFollowAttackAndReleaseAndRestWhenOff) {
    // Identity detector: r is |x|. Distinct coefficients show which one was taken.
    const EnvelopeCoeffs env{0.5f, 0.75f, 0.25f, 0.875f, 0.625f, 0.9375f};
    BandDsp band;
    update_band_detector(band, -1.0f, env, true, true); // rising: attack
    // Each envelope becomes c x old + (1 - c) x input. From 0 with input 1, the attacks 0.5, 0.25
    // and 0.625 give 0.5, 0.75 and 0.375.
    EXPECT_EQ(band.env_level, 0.5f);
    EXPECT_EQ(band.env_fast, 0.75f);
    EXPECT_EQ(band.env_slow, 0.375f);
    update_band_detector(band, 0.0f, env, true, true); // falling: release
    // With input 0 only the release factor remains: 0.5 x 0.75 = 0.375, 0.75 x 0.875 = 0.65625 and
    // 0.375 x 0.9375 = 0.3515625.
    EXPECT_EQ(band.env_level, 0.375f);
    EXPECT_EQ(band.env_fast, 0.65625f);
    EXPECT_EQ(band.env_slow, 0.3515625f);

    // Level off, transient on: env_level keeps its value while the other two move.
    update_band_detector(band, 0.0f, env, false, true);
    EXPECT_EQ(band.env_level, 0.375f);
    EXPECT_LT(band.env_fast, 0.65625f);
    const float fast = band.env_fast;
    const float slow = band.env_slow;
    // With the two flags exchanged, the fast and slow envelopes hold while the level falls on to
    // 0.375 x 0.75 = 0.28125.
    update_band_detector(band, 0.0f, env, true, false);
    EXPECT_EQ(band.env_fast, fast);
    EXPECT_EQ(band.env_slow, slow);
    EXPECT_LT(band.env_level, 0.375f);
}

TEST(UpdateBandDetector, EnvelopesBelowFloorReadZero) {
    const EnvelopeCoeffs env{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    BandDsp band;
    // With input 0 and every factor at 0.5, one call halves each envelope. Results under the floor
    // become exactly 0, which keeps a fading envelope from decaying into denormal numbers, slow to
    // compute on many processors.
    band.env_level = 1.5e-12f; // halves to 7.5e-13, below the floor
    band.env_fast = 1.5e-12f;
    band.env_slow = 3e-12f; // halves to 1.5e-12, above it
    update_band_detector(band, 0.0f, env, true, true);
    EXPECT_EQ(band.env_level, 0.0f);
    EXPECT_EQ(band.env_fast, 0.0f);
    EXPECT_EQ(band.env_slow, 1.5e-12f);
}

TEST(EnvelopeCoeffs, OnePolesOfTheSixTimes) {
    const EnvelopeCoeffs c = envelope_coeffs(48000.0f);
    // Times in seconds, attack before release for level, fast and slow; the order must match the
    // list of results below.
    const float times[] = {0.010f, 0.120f, 0.003f, 0.025f, 0.040f, 0.180f};
    const float got[] = {c.level_attack, c.level_release, c.fast_attack,
                         c.fast_release, c.slow_attack,   c.slow_release};
    for (int i = 0; i < 6; ++i) {
        // For example, 10 ms at 48000 is 480 samples, and exp(-1/480) is about 0.99792. The
        // reference is worked out in double, hence a small tolerance instead of equality.
        EXPECT_NEAR(got[i], std::exp(-1.0 / (48000.0 * times[i])), 1e-6) << i;
    }
}

} // namespace
} // namespace pv
