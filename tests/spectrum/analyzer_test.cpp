#include "src/spectrum/analyzer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace pv {
namespace {

constexpr std::size_t kN = SpectrumAnalyzer::kFftSize;

// Pushes `count` samples of amplitude * sin(2 pi bin s / 2048), a tone centred on `bin`.
void push_tone(SampleRing& ring, double bin, float amplitude, std::size_t count) {
    for (std::size_t s = 0; s < count; ++s) {
        const double phase = 2.0 * std::numbers::pi * bin * static_cast<double>(s) / kN;
        ring.push(amplitude * static_cast<float>(std::sin(phase)));
    }
}

void push_silence(SampleRing& ring, std::size_t count) {
    for (std::size_t s = 0; s < count; ++s) {
        ring.push(0.0f);
    }
}

TEST(SpectrumAnalyzer, StartsAtTheFloorWithASymmetricHannWindow) {
    const SpectrumAnalyzer a = new_spectrum_analyzer();
    ASSERT_NE(a.fft_plan, nullptr);
    for (float v : a.smoothed_db) {
        ASSERT_EQ(v, -90.0f);
    }
    for (const auto& row : a.spectrogram) {
        for (float v : row) {
            ASSERT_EQ(v, -90.0f);
        }
    }
    for (float v : a.peak_persistence) {
        ASSERT_EQ(v, 0.0f);
    }
    EXPECT_EQ(a.spectrogram_row, 0u);
    EXPECT_EQ(a.scan_calls, 0u);
    EXPECT_TRUE(a.resonances.empty());
    EXPECT_GE(a.resonances.capacity(), 5u);
    EXPECT_TRUE(std::all_of(a.frame.begin(), a.frame.end(), [](float v) { return v == 0.0f; }));

    EXPECT_EQ(a.hann_window[0], 0.0f);
    EXPECT_NEAR(a.hann_window[kN - 1], 0.0f, 1e-6f);
    for (std::size_t i = 0; i < kN; ++i) {
        const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / (kN - 1)));
        ASSERT_NEAR(a.hann_window[i], w, 5e-7) << i;
        ASSERT_NEAR(a.hann_window[i], a.hann_window[kN - 1 - i], 5e-7) << i;
    }
}

TEST(SpectrumAnalyzer, SilenceStaysExactlyAtTheFloor) {
    SpectrumAnalyzer a = new_spectrum_analyzer();
    auto ring = new_sample_ring();
    for (int pass = 0; pass < 3; ++pass) {
        analyze_frame(a, *ring);
        push_silence(*ring, 3000);
    }
    for (float v : a.smoothed_db) {
        ASSERT_EQ(v, -90.0f);
    }
}

// One pass from the floor against a double-precision DFT of the same windowed frame: the
// transform's sign, scale, window and bin order all show here.
TEST(SpectrumAnalyzer, FirstPassMatchesAnIndependentDft) {
    SpectrumAnalyzer a = new_spectrum_analyzer();
    auto ring = new_sample_ring();
    std::vector<double> x(kN);
    for (std::size_t s = 0; s < kN; ++s) {
        const double t = static_cast<double>(s);
        const float v =
            static_cast<float>(0.1 + 0.5 * std::sin(2.0 * std::numbers::pi * 37.3 * t / kN) +
                               0.2 * std::cos(2.0 * std::numbers::pi * 401.0 * t / kN));
        ring->push(v);
        x[s] = v;
    }
    analyze_frame(a, *ring);
    int compared = 0;
    for (std::size_t k = 0; k < SpectrumAnalyzer::kBins; ++k) {
        std::complex<double> sum = 0.0;
        for (std::size_t n = 0; n < kN; ++n) {
            const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / (kN - 1)));
            sum += x[n] * w * std::polar(1.0, -2.0 * std::numbers::pi * double(k * n % kN) / kN);
        }
        const double level = std::clamp(20.0 * std::log10(std::abs(sum) / 512.0), -90.0, 6.0);
        if (level < -70.0) {
            continue; // down there single-precision rounding dominates
        }
        ++compared;
        ASSERT_NEAR(a.smoothed_db[k], 0.35 * -90.0 + 0.65 * level, 0.01) << "bin " << k;
    }
    EXPECT_GT(compared, 10);
}

TEST(SpectrumAnalyzer, RisesFastAndFallsSlowlyOncePerPass) {
    SpectrumAnalyzer a = new_spectrum_analyzer();
    auto ring = new_sample_ring();
    constexpr std::size_t kBin = 100;
    push_tone(*ring, kBin, 1.0f, 4096);
    // -90 -> about 0 dB: 0.35 of the gap per pass remains.
    for (float expected : {-31.5f, -11.025f, -3.85875f, -1.3506f}) {
        analyze_frame(a, *ring);
        EXPECT_NEAR(a.smoothed_db[kBin], expected, 0.01f);
    }
    for (int pass = 0; pass < 40; ++pass) {
        analyze_frame(a, *ring);
    }
    EXPECT_NEAR(a.smoothed_db[kBin], -0.004f, 0.001f); // full-scale sine on a bin
    // 0 dB -> silence: 0.85 of the gap per pass remains.
    push_silence(*ring, kN);
    for (float expected : {-13.5f, -24.975f, -34.729f}) {
        analyze_frame(a, *ring);
        EXPECT_NEAR(a.smoothed_db[kBin], expected, 0.01f);
    }
}

TEST(SpectrumAnalyzer, HoldsLoudBinsAtTheCeilingBeforeSmoothing) {
    SpectrumAnalyzer a = new_spectrum_analyzer();
    auto ring = new_sample_ring();
    push_tone(*ring, 100, 4.0f, kN); // about +12 dB unbounded
    analyze_frame(a, *ring);
    EXPECT_NEAR(a.smoothed_db[100], 0.35f * -90.0f + 0.65f * 6.0f, 1e-4f);
    for (int pass = 0; pass < 100; ++pass) {
        analyze_frame(a, *ring);
    }
    // The blend of two sixes may round one ulp above 6; the ceiling is on the level, not the blend.
    EXPECT_NEAR(a.smoothed_db[100], 6.0f, 1e-6f);
}

TEST(SpectrumAnalyzer, ShortRingIsAnalysedWithLeadingZeros) {
    auto short_ring = new_sample_ring();
    auto padded_ring = new_sample_ring();
    push_silence(*padded_ring, kN - 100);
    push_tone(*short_ring, 300, 0.5f, 100);
    push_tone(*padded_ring, 300, 0.5f, 100);
    SpectrumAnalyzer a = new_spectrum_analyzer();
    SpectrumAnalyzer b = new_spectrum_analyzer();
    analyze_frame(a, *short_ring);
    analyze_frame(b, *padded_ring);
    EXPECT_TRUE(
        std::all_of(a.frame.begin(), a.frame.end() - 100, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.smoothed_db, b.smoothed_db);
    EXPECT_GT(*std::max_element(a.smoothed_db.begin(), a.smoothed_db.end()), -80.0f);
}

// Whatever reaches the ring, every bin ends as a number between the floor and the ceiling.
TEST(SpectrumAnalyzer, NonFiniteAndExtremeInputStaysInRange) {
    const float cases[] = {
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min()};
    for (float bad : cases) {
        SCOPED_TRACE(bad);
        SpectrumAnalyzer a = new_spectrum_analyzer();
        auto ring = new_sample_ring();
        push_tone(*ring, 50, 0.5f, 1000);
        ring->push(bad);
        push_tone(*ring, 50, 0.5f, 1000);
        for (int pass = 0; pass < 2; ++pass) {
            analyze_frame(a, *ring);
            for (float v : a.smoothed_db) {
                ASSERT_TRUE(v >= -90.0f && v <= 6.0f) << v;
            }
        }
    }
}

// Copies share the plan but each transforms its own buffer.
TEST(SpectrumAnalyzer, CopiesAnalyseIndependently) {
    SpectrumAnalyzer a = new_spectrum_analyzer();
    SpectrumAnalyzer b = a;
    auto loud = new_sample_ring();
    auto quiet = new_sample_ring();
    push_tone(*loud, 200, 1.0f, kN);
    analyze_frame(a, *loud);
    analyze_frame(b, *quiet);
    EXPECT_GT(a.smoothed_db[200], -40.0f);
    EXPECT_EQ(b.smoothed_db[200], -90.0f);
}

} // namespace
} // namespace pv

namespace pv {
namespace {

// The planner is released only once no plan is alive; a later analyzer still plans and runs.
TEST(SpectrumAnalyzer, PlannerReleasedOnlyWithoutLivePlans) {
    {
        SpectrumAnalyzer a = new_spectrum_analyzer();
        SpectrumAnalyzer copy = a; // copies share the plan
        EXPECT_FALSE(release_fft_planner());
        a = SpectrumAnalyzer{};
        EXPECT_FALSE(release_fft_planner());
    }
    EXPECT_TRUE(release_fft_planner());

    auto ring = new_sample_ring();
    push_tone(*ring, 64.0, 1.0f, kN);
    SpectrumAnalyzer b = new_spectrum_analyzer();
    analyze_frame(b, *ring);
    EXPECT_GT(b.smoothed_db[64], -40.0f);
}

} // namespace
} // namespace pv
