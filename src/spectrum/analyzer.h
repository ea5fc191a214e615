#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/spectrum/sample_ring.h"

// FFTW's plan type, declared here so that users of the analyzer need not include FFTW.
struct fftwf_plan_s;

namespace pv {

// One ranked resonance of the post spectrum, best first in `SpectrumAnalyzer::resonances`.
struct ResonancePeak {
    std::string note;           // note_name(freq_hz)
    float freq_hz = 0.0f;       // bin x rate / 2048
    float prominence_db = 0.0f; // above the neighbourhood mean; always above 5
    float persistence = 0.0f;   // the bin's persistence after the scan that listed it
    float q = 0.0f;             // suggested Q for a cut, 3..10
};

// Spectrum of a sample ring, one pass per editor frame. Editor thread only: nothing in here is
// shared with the audio thread except the ring it reads.
struct SpectrumAnalyzer {
    static constexpr std::size_t kFftSize = SampleRing::kFrame;
    static constexpr std::size_t kBins = kFftSize / 2;
    static constexpr std::size_t kHistoryRows = 140;
    static constexpr std::size_t kHistoryBands = 96;
    static constexpr std::size_t kMaxResonances = 5;
    static constexpr float kFloorDb = -90.0f;
    static constexpr float kCeilingDb = 6.0f;

    std::array<float, kFftSize> hann_window{};
    // Made once by new_spectrum_analyzer; copies of the analyzer share it. The plan runs on
    // whichever analyzer's fft_buffer is passed, so that buffer keeps FFTW's SIMD alignment.
    std::shared_ptr<fftwf_plan_s> fft_plan;
    std::array<float, kFftSize> frame{};
    alignas(64) std::array<std::complex<float>, kFftSize> fft_buffer{};
    std::array<float, kBins> smoothed_db{};

    // Filled by scan_resonances.
    std::array<std::array<float, kHistoryBands>, kHistoryRows> spectrogram{};
    std::uint64_t spectrogram_row = 0;
    std::uint64_t scan_calls = 0;
    std::array<float, kBins> peak_persistence{};
    std::vector<ResonancePeak> resonances;
};

// A new analyzer with its window and its 2048-point forward plan; every level starts at -90 dB.
SpectrumAnalyzer new_spectrum_analyzer();

// Drops the state FFTW's planner keeps for the life of the process, for the library's unload;
// without it every load and unload leaks it. Does nothing (false) while any analyzer's plan lives.
bool release_fft_planner();

// One pass: copy the ring's newest 2048 samples, window, transform and smooth into smoothed_db.
// Allocates nothing.
void analyze_frame(SpectrumAnalyzer& analyzer, const SampleRing& ring);

} // namespace pv
