// Editor-thread analysis cost per frame: two analysis passes (pre and post) and one resonance
// scan of the post spectrum, and each alone.
#include <cmath>
#include <cstdint>
#include <numbers>

#include <benchmark/benchmark.h>

#include "src/spectrum/analyzer.h"
#include "src/spectrum/resonance.h"

namespace {

// Music-like input: a few tones over low-level noise, so the scan finds and names resonances.
void fill_ring(pv::SampleRing& ring, std::uint32_t seed) {
    for (std::size_t s = 0; s < pv::SampleRing::kSlots; ++s) {
        // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same noise on every
        // run.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and map to -0.5 up to just below 0.5. Seed 1 first
        // becomes 1015568748, which gives about -0.264, or -0.0026 after the 0.01 scaling below.
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        const double t = static_cast<double>(s) / 48000.0;
        float v = 0.01f * noise;
        for (double hz : {110.0, 440.0, 1250.0, 2500.0, 7000.0}) {
            // Five tones of 0.15 plus the noise stay below 0.76 in magnitude.
            v += 0.15f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * t));
        }
        ring.push(v);
    }
}

void BM_AnalyzeFrame(benchmark::State& state) {
    auto ring = pv::new_sample_ring();
    fill_ring(*ring, 1);
    pv::SpectrumAnalyzer a = pv::new_spectrum_analyzer();
    for (auto _ : state) {
        pv::analyze_frame(a, *ring);
        benchmark::DoNotOptimize(a.smoothed_db.data());
    }
}

void BM_ScanResonances(benchmark::State& state) {
    auto ring = pv::new_sample_ring();
    fill_ring(*ring, 2);
    pv::SpectrumAnalyzer a = pv::new_spectrum_analyzer();
    // Warm-up outside the timing: analysis and scan alternate as they do per editor frame, so the
    // timed scans start from an analyzer with 30 frames behind it.
    for (int i = 0; i < 30; ++i) {
        pv::analyze_frame(a, *ring);
        pv::scan_resonances(a, 48000.0f, false);
    }
    // Taken before the timed loop, this shows how many resonances the scan had to work on; 0 would
    // mean that the timing covers only an empty result.
    state.counters["resonances"] = static_cast<double>(a.resonances.size());
    for (auto _ : state) {
        // No analysis runs between these scans, so the scan's cost stands alone.
        pv::scan_resonances(a, 48000.0f, false);
        benchmark::DoNotOptimize(a.resonances.data());
    }
}

void BM_EditorFrameAnalysis(benchmark::State& state) {
    auto pre_ring = pv::new_sample_ring();
    auto post_ring = pv::new_sample_ring();
    fill_ring(*pre_ring, 3);
    fill_ring(*post_ring, 4);
    pv::SpectrumAnalyzer pre = pv::new_spectrum_analyzer();
    pv::SpectrumAnalyzer post = pv::new_spectrum_analyzer();
    for (auto _ : state) {
        pv::analyze_frame(pre, *pre_ring);
        pv::analyze_frame(post, *post_ring);
        // The scan takes the analyzer that the line above has just updated, so it must follow the
        // post analysis; pre is analyzed but never scanned.
        pv::scan_resonances(post, 48000.0f, false);
        benchmark::DoNotOptimize(post.resonances.data());
    }
}

void BM_NewSpectrumAnalyzer(benchmark::State& state) {
    for (auto _ : state) {
        // The analyzer dies at the end of each iteration, so the time covers its destruction as
        // well as its construction.
        pv::SpectrumAnalyzer a = pv::new_spectrum_analyzer();
        benchmark::DoNotOptimize(a.fft_plan.get());
    }
}

BENCHMARK(BM_AnalyzeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanResonances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrameAnalysis)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewSpectrumAnalyzer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
