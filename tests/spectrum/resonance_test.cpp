#include "src/spectrum/resonance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "src/spectrum/note_name.h"

namespace pv {
namespace {

constexpr float kRate = 44100.0f;

// An analyzer whose smoothed spectrum is flat at `base` dB with peaks `height` dB above it.
struct Peak {
    std::size_t bin;
    float height;
};
SpectrumAnalyzer with_spectrum(float base, std::vector<Peak> peaks = {}) {
    SpectrumAnalyzer a = new_spectrum_analyzer();
    a.smoothed_db.fill(base);
    for (const Peak& p : peaks) {
        a.smoothed_db[p.bin] = base + p.height;
    }
    return a;
}

void scan(SpectrumAnalyzer& a, int calls, float rate = kRate) {
    for (int i = 0; i < calls; ++i) {
        scan_resonances(a, rate, false);
    }
}

TEST(ResonanceScan, FrozenCallChangesNothing) {
    SpectrumAnalyzer a = with_spectrum(-40.0f, {{100, 12.0f}, {400, 8.0f}});
    scan(a, 3);
    ASSERT_FALSE(a.resonances.empty());
    const SpectrumAnalyzer before = a;
    a.smoothed_db.fill(-20.0f); // a spectrum that would change every field if scanned
    scan_resonances(a, kRate, true);
    EXPECT_EQ(a.scan_calls, before.scan_calls);
    EXPECT_EQ(a.spectrogram_row, before.spectrogram_row);
    EXPECT_EQ(a.spectrogram, before.spectrogram);
    EXPECT_EQ(a.peak_persistence, before.peak_persistence);
    ASSERT_EQ(a.resonances.size(), before.resonances.size());
    for (std::size_t i = 0; i < a.resonances.size(); ++i) {
        EXPECT_EQ(a.resonances[i].note, before.resonances[i].note);
        EXPECT_EQ(a.resonances[i].freq_hz, before.resonances[i].freq_hz);
        EXPECT_EQ(a.resonances[i].persistence, before.resonances[i].persistence);
    }
}

// Each call n shows a spectrum of its own level, so a row tells which call wrote it. Frozen calls
// in between do not shift the alternation.
TEST(ResonanceScan, WritesARowOnEverySecondCallAndWrapsAfter140) {
    SpectrumAnalyzer a = new_spectrum_analyzer();
    const auto level = [](std::uint64_t call) { return -1.0f - 0.25f * static_cast<float>(call); };
    for (std::uint64_t n = 1; n <= 280; ++n) {
        a.smoothed_db.fill(level(n));
        if (n % 7 == 0) {
            scan_resonances(a, kRate, true);
        }
        scan_resonances(a, kRate, false);
        ASSERT_EQ(a.scan_calls, n);
        ASSERT_EQ(a.spectrogram_row, (n / 2) % 140) << "after call " << n;
        if (n == 1) {
            EXPECT_EQ(a.spectrogram[0][0], -90.0f); // the first call writes nothing
        }
    }
    for (std::size_t r = 0; r < 140; ++r) {
        for (float v : a.spectrogram[r]) {
            ASSERT_EQ(v, level(2 * r + 2)) << "row " << r;
        }
    }
}

// Reads the bins behind every band: an increasing spectrum shows a band's top bin, a decreasing
// one its bottom bin.
std::vector<std::pair<std::size_t, std::size_t>> band_bins(float rate) {
    SpectrumAnalyzer up = new_spectrum_analyzer();
    SpectrumAnalyzer down = new_spectrum_analyzer();
    for (std::size_t k = 0; k < 1024; ++k) {
        up.smoothed_db[k] = -89.0f + 0.08f * static_cast<float>(k);
        down.smoothed_db[k] = -8.0f - 0.08f * static_cast<float>(k);
    }
    scan(up, 2, rate);
    scan(down, 2, rate);
    std::vector<std::pair<std::size_t, std::size_t>> bins;
    for (std::size_t j = 0; j < 96; ++j) {
        const auto lo =
            static_cast<std::size_t>(std::lround((down.spectrogram[0][j] + 8.0f) / -0.08f));
        const auto hi =
            static_cast<std::size_t>(std::lround((up.spectrogram[0][j] + 89.0f) / 0.08f));
        bins.emplace_back(lo, hi);
    }
    return bins;
}

TEST(ResonanceScan, SpectrogramBandsCoverLogSpacedBins) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        const auto bins = band_bins(rate);
        for (std::size_t j = 0; j < 96; ++j) {
            // 20 Hz x 1000^(j / 96) to 20 Hz x 1000^((j + 1) / 96), in double precision.
            const double lo_hz = 20.0 * std::pow(1000.0, j / 96.0);
            const double hi_hz = 20.0 * std::pow(1000.0, (j + 1) / 96.0);
            std::size_t lo = static_cast<std::size_t>(std::floor(lo_hz * 2048.0 / rate));
            std::size_t hi = static_cast<std::size_t>(std::ceil(hi_hz * 2048.0 / rate));
            lo = std::clamp<std::size_t>(lo, 1, 1023);
            hi = std::clamp<std::size_t>(hi, lo, 1023);
            EXPECT_EQ(bins[j], std::make_pair(lo, hi)) << "band " << j;
        }
    }
    const auto bins = band_bins(44100.0f);
    EXPECT_EQ(bins[0], std::make_pair(std::size_t{1}, std::size_t{1}));
    EXPECT_EQ(bins[1], std::make_pair(std::size_t{1}, std::size_t{2}));
    EXPECT_EQ(bins[95], std::make_pair(std::size_t{864}, std::size_t{929}));
}

// Rates that the editor never passes still give bins inside the spectrum.
TEST(ResonanceScan, OddRatesSaturateToValidBins) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float rate;
        std::size_t bin; // every band reads only this bin
    } cases[] = {{0.0f, 1023},
                 {inf, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 1},
                 {-44100.0f, 1},
                 {1e30f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SpectrumAnalyzer a = new_spectrum_analyzer();
        for (std::size_t k = 0; k < 1024; ++k) {
            a.smoothed_db[k] = -89.0f + 0.08f * static_cast<float>(k);
        }
        scan(a, 2, c.rate);
        for (float v : a.spectrogram[0]) {
            ASSERT_EQ(v, a.smoothed_db[c.bin]);
        }
        EXPECT_TRUE(a.resonances.empty());
    }
}

TEST(ResonanceScan, SpectrogramSkipsNaNAndFloorsAtMinus90) {
    SpectrumAnalyzer a = with_spectrum(-120.0f);
    a.smoothed_db[1] = std::numeric_limits<float>::quiet_NaN();
    a.smoothed_db[2] = -50.0f;
    scan(a, 2);
    EXPECT_EQ(a.spectrogram[0][0], -90.0f); // bin 1 only
    EXPECT_EQ(a.spectrogram[0][1], -50.0f); // bins 1 and 2
    EXPECT_EQ(a.spectrogram[0][95], -90.0f);
}

// Persistence of in-band bins moves by the factor of their case; bins outside 60 Hz..16 kHz by
// 0.9; bins 0..2 and 1016..1023 never move.
TEST(ResonanceScan, PersistenceDecaysByCaseOverTheScannedBins) {
    const struct {
        float rate;
        float level;
        float in_band_factor;
        std::size_t last_in_band;
    } cases[] = {{44100.0f, -20.0f, 0.94f, 743}, // flat: every bin a peak without prominence
                 {44100.0f, -70.0f, 0.92f, 743}, // quiet
                 {48000.0f, -20.0f, 0.94f, 682},
                 {96000.0f, -70.0f, 0.92f, 341}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SpectrumAnalyzer a = with_spectrum(c.level);
        a.peak_persistence.fill(1.0f);
        scan(a, 1, c.rate);
        for (std::size_t j = 0; j < 1024; ++j) {
            const float expected = j < 3 || j > 1015     ? 1.0f
                                   : j <= c.last_in_band ? c.in_band_factor
                                                         : 0.9f;
            ASSERT_EQ(a.peak_persistence[j], expected) << "bin " << j;
        }
        EXPECT_TRUE(a.resonances.empty());
    }
}

TEST(ResonanceScan, SteadyPeakIsListedFromItsSecondCall) {
    SpectrumAnalyzer a = with_spectrum(-40.0f, {{100, 12.0f}});
    scan(a, 1);
    EXPECT_FLOAT_EQ(a.peak_persistence[100], 0.1f);
    EXPECT_TRUE(a.resonances.empty());
    scan(a, 1);
    ASSERT_EQ(a.resonances.size(), 1u);
    const ResonancePeak& r = a.resonances[0];
    const float freq = 100.0f * 44100.0f / 2048.0f;
    EXPECT_FLOAT_EQ(r.freq_hz, freq);
    EXPECT_EQ(r.note, note_name(freq));
    EXPECT_EQ(r.note, "C7");
    EXPECT_FLOAT_EQ(r.prominence_db, 12.0f);
    EXPECT_FLOAT_EQ(r.persistence, 0.19f);
    EXPECT_FLOAT_EQ(r.q, 7.2f);
    // Persistence keeps growing as 1 - 0.9^n, up to 1.
    scan(a, 1);
    EXPECT_FLOAT_EQ(a.resonances[0].persistence, 0.271f);
    scan(a, 200);
    EXPECT_FLOAT_EQ(a.peak_persistence[100], 1.0f);
    EXPECT_LE(a.peak_persistence[100], 1.0f);
    // Removed on the first call in which the bin no longer qualifies.
    a.smoothed_db.fill(-40.0f);
    scan(a, 1);
    EXPECT_TRUE(a.resonances.empty());
    EXPECT_FLOAT_EQ(a.peak_persistence[100], 0.94f);
}

TEST(ResonanceScan, ProminenceThresholdsAndSuggestedQ) {
    const struct {
        float height;
        bool rises;  // persistence grows
        bool listed; // listed after a few calls
        float q;
    } cases[] = {{4.5f, false, false, 0.0f},
                 {5.0f, true, false, 0.0f},
                 {6.0f, true, true, 5.1f},
                 {20.0f, true, true, 10.0f},
                 {30.0f, true, true, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        SpectrumAnalyzer a = with_spectrum(-40.0f, {{250, c.height}});
        a.peak_persistence[250] = 0.5f;
        scan(a, 1);
        EXPECT_FLOAT_EQ(a.peak_persistence[250], c.rises ? 0.55f : 0.47f);
        scan(a, 5);
        ASSERT_EQ(a.resonances.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_FLOAT_EQ(a.resonances[0].q, c.q);
        }
    }
}

TEST(ResonanceScan, QuietPeaksAndPeaksOutsideTheBandAreNotListed) {
    // -64 dB peak on -90: quiet. Bin 800 at 44.1 kHz is above 16 kHz.
    SpectrumAnalyzer quiet = with_spectrum(-90.0f, {{100, 26.0f}});
    SpectrumAnalyzer high = with_spectrum(-40.0f, {{800, 20.0f}});
    scan(quiet, 5);
    scan(high, 5);
    EXPECT_TRUE(quiet.resonances.empty());
    EXPECT_TRUE(high.resonances.empty());
    EXPECT_TRUE(with_spectrum(-90.0f).resonances.empty());
}

// Best score first, equal scores in ascending bin order, at most five, none within 0.18 octave
// of a better one (even when that leaves fewer than five).
TEST(ResonanceScan, RanksSelectsAndLimitsTheList) {
    {
        SpectrumAnalyzer a = with_spectrum(
            -40.0f, {{20, 7.0f}, {40, 9.0f}, {80, 11.0f}, {160, 9.0f}, {320, 6.0f}, {640, 10.0f}});
        scan(a, 2);
        std::vector<float> freqs;
        for (const auto& r : a.resonances) {
            freqs.push_back(r.freq_hz);
        }
        const auto hz = [](float bin) { return bin * kRate / 2048.0f; };
        EXPECT_EQ(freqs, (std::vector<float>{hz(80), hz(640), hz(40), hz(160), hz(20)}));
    }
    {
        // The score weighs persistence: a new peak 12 dB high (persistence 0.19, score 6.168)
        // ranks between two lasting ones of 6.25 and 6.1 dB (persistence 1, score = prominence).
        // Prominence alone, persistence x prominence or swapped weights would order them
        // otherwise.
        SpectrumAnalyzer a = with_spectrum(-40.0f, {{100, 12.0f}, {200, 6.1f}, {400, 6.25f}});
        a.peak_persistence[200] = 1.0f;
        a.peak_persistence[400] = 1.0f;
        scan(a, 2);
        ASSERT_EQ(a.resonances.size(), 3u);
        EXPECT_FLOAT_EQ(a.resonances[0].freq_hz, 400.0f * kRate / 2048.0f);
        EXPECT_FLOAT_EQ(a.resonances[1].freq_hz, 100.0f * kRate / 2048.0f);
        EXPECT_FLOAT_EQ(a.resonances[1].persistence, 0.19f);
        EXPECT_FLOAT_EQ(a.resonances[2].freq_hz, 200.0f * kRate / 2048.0f);
    }
    {
        // Bin 110 is 0.1375 octave above bin 100; bin 300 is far away.
        SpectrumAnalyzer a = with_spectrum(-40.0f, {{100, 10.0f}, {110, 12.0f}, {300, 7.0f}});
        scan(a, 2);
        ASSERT_EQ(a.resonances.size(), 2u);
        EXPECT_FLOAT_EQ(a.resonances[0].freq_hz, 110.0f * kRate / 2048.0f);
        EXPECT_FLOAT_EQ(a.resonances[1].freq_hz, 300.0f * kRate / 2048.0f);
    }
    {
        // A plateau of two equal bins: both are peaks with the same score, listed once, lower bin.
        SpectrumAnalyzer a = with_spectrum(-40.0f, {{200, 12.0f}, {201, 12.0f}});
        scan(a, 2);
        EXPECT_FLOAT_EQ(a.peak_persistence[200], 0.19f);
        EXPECT_FLOAT_EQ(a.peak_persistence[201], 0.19f);
        ASSERT_EQ(a.resonances.size(), 1u);
        EXPECT_FLOAT_EQ(a.resonances[0].freq_hz, 200.0f * kRate / 2048.0f);
    }
}

// Near the bottom of the scan the neighbourhood is cut short on the low side (bins 3..7).
TEST(ResonanceScan, ShortNeighbourhoodAtTheLowEnd) {
    SpectrumAnalyzer a = with_spectrum(-40.0f, {{4, 12.0f}});
    a.smoothed_db[0] = -100.0f; // inside bin 4's neighbourhood (k = -4)
    a.smoothed_db[12] = 0.0f;   // inside it too (k = +8)
    a.smoothed_db[13] = 0.0f;   // outside
    scan(a, 2);
    // Bins 12 and 13 form a plateau of their own, far enough away to be listed as well.
    const auto it =
        std::find_if(a.resonances.begin(), a.resonances.end(),
                     [](const ResonancePeak& r) { return r.freq_hz == bin_frequency(4, kRate); });
    ASSERT_NE(it, a.resonances.end());
    // Mean of bins 0, 1, 2 and 6..12: (-100 + 8 x -40 + 0) / 10.
    EXPECT_NEAR(it->prominence_db, -28.0f - (-420.0f / 10.0f), 1e-4f);
}

} // namespace
} // namespace pv
