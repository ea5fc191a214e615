// Engine cost per stereo frame at 48 kHz in host blocks of 512, through the processing driver,
// for set-ups from all bands off to eight dynamic bands with split modes, and the reference
// loops of the per-sample arithmetic beside them when they are at hand.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/params/param_hash.h"
#include "framework/process/driver.h"
#include "src/plugin_host.h"

// The reference loops are not ours to change; their wide vectors only warn about an ABI that no
// call here crosses, and their style is not held to our warnings.
// PV_HAVE_REFERENCE_LOOPS is set by the build when the project's perf folder is beside the repo.
#ifdef PV_HAVE_REFERENCE_LOOPS
#pragma GCC diagnostic ignored "-Wpsabi" // reported where the templates are instantiated
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include "common.hpp"
#include "refeng.hpp"
#pragma GCC diagnostic pop
#endif

namespace {

constexpr float RATE = 48000.0f;
constexpr std::uint32_t BLOCK = 512;
constexpr std::size_t FRAMES = 48000 * 2 / BLOCK * BLOCK; // two seconds

// Pink-ish noise at about -20 dBFS, the same for every set-up.
void make_input(std::vector<float>& l, std::vector<float>& r) {
#ifdef PV_HAVE_REFERENCE_LOOPS
    make_pink(l, r, FRAMES);
#else
    l.resize(FRAMES);
    r.resize(FRAMES);
    std::uint32_t s = 0x9E3779B9u;
    float b[2] = {0, 0};
    for (std::size_t i = 0; i < FRAMES; ++i) {
        for (int c = 0; c < 2; ++c) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const float w = float(s >> 8) / 16777216.0f * 2.0f - 1.0f;
            b[c] = 0.97f * b[c] + 0.03f * w;
            (c ? r : l)[i] = 0.1f * w + 0.5f * b[c];
        }
    }
#endif
}

struct Setting {
    const char* id;
    int band; // 1..8, or 0 for a global parameter
    float normalized;
};

void run_setup(benchmark::State& state, const std::vector<Setting>& settings) {
    auto host = std::make_unique<pv::EqPluginHost>();
    pv::ProcessDriver& driver = host->process_driver();
    driver.activate(pv::AudioSettings{RATE, 1, BLOCK});
    for (const Setting& s : settings) {
        const std::string id = s.band > 0 ? std::string(s.id) + "_" + std::to_string(s.band) : s.id;
        const std::ptrdiff_t index = host->param_listing().index_of(pv::param_hash(id));
        driver.push_event(
            {0, static_cast<std::uint32_t>(index), pv::ParamEventKind::value, s.normalized});
    }
    driver.start_processing();
    std::vector<float> in_l;
    std::vector<float> in_r;
    make_input(in_l, in_r);
    std::vector<float> l(BLOCK);
    std::vector<float> r(BLOCK);
    float* ch[2] = {l.data(), r.data()};
    for (auto _ : state) {
        for (std::size_t p = 0; p < FRAMES; p += BLOCK) {
            std::memcpy(l.data(), &in_l[p], BLOCK * sizeof(float));
            std::memcpy(r.data(), &in_r[p], BLOCK * sizeof(float));
            driver.process(ch, 2, BLOCK);
            benchmark::DoNotOptimize(l.data());
        }
    }
    const double frames = double(FRAMES) * double(state.iterations());
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / RATE, benchmark::Counter::kIsRate);
}

// Normalized values: gain +3 dB is 0.5833, dyn +6 dB 0.6667, Q 1 the default.
std::vector<Setting> bells(bool dynamic) {
    std::vector<Setting> s;
    for (int n = 1; n <= 8; ++n) {
        s.push_back({"en", n, 1.0f});
        s.push_back({"gain", n, 21.0f / 36.0f});
        if (dynamic) {
            s.push_back({"dyn", n, 24.0f / 36.0f});
        }
    }
    return s;
}

void BM_AllBandsOff(benchmark::State& state) {
    run_setup(state, {});
}
void BM_EightStaticBells(benchmark::State& state) {
    run_setup(state, bells(false));
}
void BM_EightDynamicBells(benchmark::State& state) {
    run_setup(state, bells(true));
}

void BM_EightDynamicMixed(benchmark::State& state) {
    std::vector<Setting> s = bells(true);
    for (int n = 1; n <= 8; ++n) {
        s.push_back({"split", n, float(n % 3) * 0.5f});      // Normal, Transient, Sustain
        s.push_back({"mode", n, float((n / 2) % 3) * 0.5f}); // Stereo, Mid, Side
    }
    // Bands 1 and 8 become 24 dB/oct cuts.
    s.push_back({"shape", 1, 3.0f / 6.0f});
    s.push_back({"shape", 8, 4.0f / 6.0f});
    s.push_back({"slope", 1, 1.0f});
    s.push_back({"slope", 8, 1.0f});
    run_setup(state, s);
}

// The peer comparison's dynamic set-up (shared/perf/peer-compare.sh): eight dynamic bells with
// one Transient and one Sustain band, one Mid and one Side band and a 24 dB/oct low cut.
void BM_PeerDynamic(benchmark::State& state) {
    std::vector<Setting> s = bells(true);
    s.push_back({"split", 2, 0.5f});
    s.push_back({"split", 5, 1.0f});
    s.push_back({"mode", 3, 0.5f});
    s.push_back({"mode", 6, 1.0f});
    s.push_back({"shape", 1, 3.0f / 6.0f});
    s.push_back({"slope", 1, 1.0f});
    run_setup(state, s);
}

void BM_SoloBand(benchmark::State& state) {
    std::vector<Setting> s = bells(true);
    s.push_back({"solo", 4, 1.0f});
    run_setup(state, s);
}

BENCHMARK(BM_AllBandsOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightStaticBells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightDynamicBells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightDynamicMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerDynamic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloBand)->Unit(benchmark::kMillisecond);

#ifdef PV_HAVE_REFERENCE_LOOPS
void reference(benchmark::State& state, const char* variant) {
    std::unique_ptr<RefEngine> e(make_ref_engine(variant, RATE));
    std::vector<float> in_l;
    std::vector<float> in_r;
    make_input(in_l, in_r);
    std::vector<float> l(BLOCK);
    std::vector<float> r(BLOCK);
    for (auto _ : state) {
        for (std::size_t p = 0; p < FRAMES; p += BLOCK) {
            e->process(&in_l[p], &in_r[p], l.data(), r.data(), int(BLOCK));
            benchmark::DoNotOptimize(l.data());
        }
    }
    const double frames = double(FRAMES) * double(state.iterations());
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / RATE, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(reference, ideal, "ideal")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, full_rd, "full-rd")->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
