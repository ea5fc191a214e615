#include "src/spectrum/resonance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "src/spectrum/note_name.h"

namespace pv {

namespace {

constexpr std::size_t kFirstScanBin = 3;
constexpr std::size_t kLastScanBin = 1015;
constexpr std::size_t kMaxBin = SpectrumAnalyzer::kBins - 1;

// Float to unsigned with saturation: negative and NaN give 0, too large gives the maximum.
std::uint64_t to_index(float x) {
    if (!(x > 0.0f)) {
        return 0;
    }
    if (x >= 18446744073709551616.0f) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(x);
}

void write_spectrogram_row(SpectrumAnalyzer& a, float rate) {
    auto& row = a.spectrogram[a.spectrogram_row];
    for (std::size_t j = 0; j < SpectrumAnalyzer::kHistoryBands; ++j) {
        // 96 equal log-width bands from 20 Hz (ln 20) over three decades (ln 1000).
        const float f_lo = std::exp(2.9957323f + (static_cast<float>(j) / 96.0f) * 6.9077549f);
        const float f_hi = std::exp(2.9957323f + (static_cast<float>(j + 1) / 96.0f) * 6.9077549f);
        std::uint64_t lo = to_index(std::floor(f_lo * 2048.0f / rate));
        const std::uint64_t hi_unclamped = to_index(std::ceil(f_hi * 2048.0f / rate));
        lo = lo == 0 ? 1 : std::min<std::uint64_t>(lo, kMaxBin); // DC is never shown
        std::uint64_t hi = std::min<std::uint64_t>(hi_unclamped, kMaxBin);
        if (hi_unclamped < lo) {
            hi = lo;
        }
        float value = SpectrumAnalyzer::kFloorDb;
        for (std::uint64_t k = lo; k <= hi; ++k) {
            value = std::fmax(value, a.smoothed_db[k]); // skips NaN
        }
        row[j] = value;
    }
    a.spectrogram_row = (a.spectrogram_row + 1) % SpectrumAnalyzer::kHistoryRows;
}

} // namespace

void scan_resonances(SpectrumAnalyzer& a, float rate, bool frozen) {
    if (frozen) {
        return;
    }
    const std::uint64_t old_calls = a.scan_calls;
    a.scan_calls = old_calls + 1;
    if (old_calls % 2 == 1) {
        write_spectrogram_row(a, rate);
    }

    // At most one candidate per scanned bin; on the stack, so a scan allocates only note texts.
    std::array<ResonanceCandidate, kLastScanBin - kFirstScanBin + 1> candidates;
    std::size_t candidate_count = 0;
    const auto& db = a.smoothed_db;
    for (std::size_t j = kFirstScanBin; j <= kLastScanBin; ++j) {
        float p = a.peak_persistence[j];
        const float e = db[j];
        const float f = bin_frequency(j, rate);
        if (!(f >= 60.0f && f <= 16000.0f)) {
            a.peak_persistence[j] = 0.9f * p;
            continue;
        }
        if (e < -62.0f) {
            a.peak_persistence[j] = 0.92f * p;
            continue;
        }
        // Up to eight bins each side, leaving out the bin and its direct neighbours, which belong
        // to the peak itself.
        float sum = 0.0f;
        int count = 0;
        for (int k = -static_cast<int>(std::min<std::size_t>(j, 8)); k <= 8; ++k) {
            if (k >= -1 && k <= 1) {
                continue;
            }
            sum += db[j + k];
            ++count;
        }
        const float mean = count > 0 ? sum / static_cast<float>(count) : SpectrumAnalyzer::kFloorDb;
        const float prominence = std::fmax(e - mean, 0.0f);
        const bool peak = e >= db[j - 1] && e >= db[j + 1];
        p = peak && prominence > 4.5f ? std::fmin(0.9f * p + 0.1f, 1.0f) : 0.94f * p;
        a.peak_persistence[j] = p;
        if (peak && prominence > 5.0f && p > 0.12f) {
            candidates[candidate_count++] = {j, prominence, (0.6f * p + 0.4f) * prominence};
        }
    }

    // Highest score first; candidates were appended in ascending bin order, so breaking ties by
    // bin is the stable order, without the stable sort's scratch allocation.
    std::sort(candidates.begin(), candidates.begin() + candidate_count,
              [](const ResonanceCandidate& x, const ResonanceCandidate& y) {
                  return x.score > y.score || (!(y.score > x.score) && x.bin < y.bin);
              });

    a.resonances.clear();
    // A copied analyzer's list may have lost the room reserved at construction.
    a.resonances.reserve(SpectrumAnalyzer::kMaxResonances);
    for (std::size_t c = 0; c < candidate_count; ++c) {
        const ResonanceCandidate& cand = candidates[c];
        const float freq = bin_frequency(cand.bin, rate);
        // Within 0.18 octave (about two semitones) of a better resonance: the same one.
        const bool near_kept =
            std::any_of(a.resonances.begin(), a.resonances.end(), [freq](const ResonancePeak& r) {
                return std::fabs(std::log2(freq / r.freq_hz)) < 0.18f;
            });
        if (near_kept) {
            continue;
        }
        a.resonances.push_back(
            {note_name(freq), freq, cand.prominence_db, a.peak_persistence[cand.bin],
             std::fmin(std::fmax(0.35f * cand.prominence_db + 3.0f, 3.0f), 10.0f)});
        if (a.resonances.size() == SpectrumAnalyzer::kMaxResonances) {
            break;
        }
    }
}

} // namespace pv
