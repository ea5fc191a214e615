#include "src/spectrum/analyzer.h"

#include "framework/log/logger.h"

#include <cmath>
#include <mutex>

#include <fftw3.h>

namespace pv {

namespace {

// FFTW's planner and plan destruction are not thread-safe; every analyzer of every instance in
// the process goes through this one lock. Executing a plan needs no lock.
std::mutex& fftw_planner_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Plans alive in the process, under the planner mutex: FFTW's clean-up is undefined while any
// plan exists, so a host that unloads with an instance still alive keeps the planner instead.
std::size_t live_plans = 0;

std::shared_ptr<fftwf_plan_s> make_forward_plan() {
    constexpr int n = static_cast<int>(SpectrumAnalyzer::kFftSize);
    std::lock_guard<std::mutex> lock(fftw_planner_mutex());
    // Planned in place on scratch memory of FFTW's own (SIMD-aligned, like every analyzer's
    // fft_buffer); passes run it on their own buffer with the new-array interface.
    fftwf_complex* scratch = fftwf_alloc_complex(SpectrumAnalyzer::kFftSize);
    if (scratch == nullptr) {
        fatal_invariant("FFTW could not allocate its planning buffer");
    }
    fftwf_plan plan = fftwf_plan_dft_1d(n, scratch, scratch, FFTW_FORWARD, FFTW_ESTIMATE);
    fftwf_free(scratch);
    if (plan == nullptr) {
        fatal_invariant("FFTW could not plan the 2048-point transform");
    }
    ++live_plans;
    return std::shared_ptr<fftwf_plan_s>(plan, [](fftwf_plan p) {
        std::lock_guard<std::mutex> destroy_lock(fftw_planner_mutex());
        fftwf_destroy_plan(p);
        --live_plans;
    });
}

} // namespace

bool release_fft_planner() {
    std::lock_guard<std::mutex> lock(fftw_planner_mutex());
    if (live_plans != 0) {
        return false;
    }
    fftwf_cleanup();
    return true;
}

SpectrumAnalyzer new_spectrum_analyzer() {
    SpectrumAnalyzer a;
    for (std::size_t i = 0; i < SpectrumAnalyzer::kFftSize; ++i) {
        // Symmetric window (N - 1 in the divisor): zero at both ends.
        const float x = (static_cast<float>(i) * 6.2831855f) / 2047.0f;
        a.hann_window[i] = (1.0f - std::cos(x)) * 0.5f;
    }
    a.fft_plan = make_forward_plan();
    a.smoothed_db.fill(SpectrumAnalyzer::kFloorDb);
    for (auto& row : a.spectrogram) {
        row.fill(SpectrumAnalyzer::kFloorDb);
    }
    a.resonances.reserve(SpectrumAnalyzer::kMaxResonances);
    return a;
}

void analyze_frame(SpectrumAnalyzer& a, const SampleRing& ring) {
    ring.copy_latest(a.frame.data());
    for (std::size_t i = 0; i < SpectrumAnalyzer::kFftSize; ++i) {
        a.fft_buffer[i] = {a.frame[i] * a.hann_window[i], 0.0f};
    }
    auto* buffer = reinterpret_cast<fftwf_complex*>(a.fft_buffer.data());
    fftwf_execute_dft(a.fft_plan.get(), buffer, buffer);

    for (std::size_t k = 0; k < SpectrumAnalyzer::kBins; ++k) {
        // 1/512 puts a full-scale sine centred on a bin at about 0 dB through this window.
        float mag = std::hypot(a.fft_buffer[k].real(), a.fft_buffer[k].imag()) * 0.001953125f;
        // max and min written out with the NaN rule of fmax/fmin (a NaN operand yields the
        // other one), so they inline: NaN and silence end at the floor, infinity at the ceiling.
        mag = mag > 0.000001f ? mag : 0.000001f;
        float level = 20.0f * std::log10(mag);
        level = level > SpectrumAnalyzer::kFloorDb ? level : SpectrumAnalyzer::kFloorDb;
        level = level < SpectrumAnalyzer::kCeilingDb ? level : SpectrumAnalyzer::kCeilingDb;
        const float old = a.smoothed_db[k];
        // Fast rise, slow fall; once per pass, so the speed follows the frame rate.
        a.smoothed_db[k] = level > old ? 0.35f * old + 0.65f * level : 0.85f * old + 0.15f * level;
    }
}

} // namespace pv
