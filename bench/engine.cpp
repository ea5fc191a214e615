// Engine cost per stereo frame at 48 kHz in host blocks of 512, through the processing driver,
// for set-ups from all bands off to eight dynamic bands with split modes, and the reference
// loops of the per-sample arithmetic beside them when they are at hand.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/params/param_hash.h"
#include "framework/process/driver.h"
#include "src/engine/band.h"
#include "src/engine/biquad.h"
#include "src/engine/chain.h"
#include "src/engine/lane_path.h"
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

// Times `block(in_l, in_r, l, r)` over the input in host blocks; `block` writes l and r.
template <typename Block>
void time_blocks(benchmark::State& state, Block&& block) {
    std::vector<float> in_l;
    std::vector<float> in_r;
    make_input(in_l, in_r);
    std::vector<float> l(BLOCK);
    std::vector<float> r(BLOCK);
    for (auto _ : state) {
        for (std::size_t p = 0; p < FRAMES; p += BLOCK) {
            block(&in_l[p], &in_r[p], l.data(), r.data());
            benchmark::DoNotOptimize(l.data());
        }
    }
    const double frames = double(FRAMES) * double(state.iterations());
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / RATE, benchmark::Counter::kIsRate);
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
    time_blocks(state, [&](const float* in_l, const float* in_r, float* l, float* r) {
        std::memcpy(l, in_l, BLOCK * sizeof(float));
        std::memcpy(r, in_r, BLOCK * sizeof(float));
        float* ch[2] = {l, r};
        driver.process(ch, 2, BLOCK);
    });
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

void BM_BypassedBells(benchmark::State& state) {
    std::vector<Setting> s = bells(true);
    s.push_back({"bypass", 0, 1.0f});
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
BENCHMARK(BM_BypassedBells)->Unit(benchmark::kMillisecond);

// The floor of the eight bells: the chain wave's exact per-sample arithmetic (process_sample's
// order, the state flush without a branch) for 16 sections as two groups of 8 AVX2 lanes, four
// stages and both channels in each, as the engine lays them out, and nothing else: no control
// point, ring, meter or gain, and no fill or drain (the output lags the input by seven samples).
// Coefficients are read from memory at every step so the states keep the registers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi" // 32-byte vectors in functions of the AVX2 target only
namespace floor_wave {

typedef float vf __attribute__((vector_size(32)));
typedef std::int32_t vi __attribute__((vector_size(32)));

constexpr std::int32_t FLUSH_BITS = std::bit_cast<std::int32_t>(pv::STATE_FLUSH_BELOW);

struct Group {
    vf b0, b1, b2, a1, a2;
};

// Negative exactly in the lanes whose magnitude is below 1e-24 (NaN bits lie above).
__attribute__((target("avx2"), always_inline)) inline vi tiny(vf s) {
    return ((vi)s & 0x7fffffff) - FLUSH_BITS;
}

struct Wave {
    Group g[2];
    vf u1[2] = {}, s2[2] = {}, y[2] = {};
    vi t1[2] = {};

    explicit Wave(float rate) {
        for (int j = 0; j < 8; ++j) {
            const pv::BiquadCoeffs c =
                pv::design_biquad(0, pv::default_band_frequency(j + 1), 1.0f, 3.0f, rate);
            for (int h = 0; h < 2; ++h) {
                const int lane = (j / 2) * 2 + h;
                Group& q = g[j % 2];
                q.b0[lane] = c.b0;
                q.b1[lane] = c.b1;
                q.b2[lane] = c.b2;
                q.a1[lane] = c.a1;
                q.a2[lane] = c.a2;
            }
        }
    }

    __attribute__((target("avx2"))) void run(const float* l, const float* r, float* out_l,
                                             float* out_r, std::uint32_t n) {
        vf U1[2] = {u1[0], u1[1]}, S2[2] = {s2[0], s2[1]}, Y[2] = {y[0], y[1]};
        vi T1[2] = {t1[0], t1[1]};
        for (std::uint32_t t = 0; t < n; ++t) {
            const vf in = {l[t], r[t]};
            // Stage j takes stage j - 1's output of the step before.
            const vf x[2] = {__builtin_shufflevector(in, Y[1], 0, 1, 8, 9, 10, 11, 12, 13), Y[0]};
            const Group* q = g;
            asm("" : "+r"(q)); // coefficients from memory, not hoisted into registers
#pragma GCC unroll 2
            for (int k = 0; k < 2; ++k) {
                const vf b0x = q[k].b0 * x[k];
                Y[k] = T1[k] < 0 ? b0x + 0.0f : b0x + U1[k];
                const vf n1 = q[k].b1 * x[k] - q[k].a1 * Y[k] + S2[k];
                const vf n2 = q[k].b2 * x[k] - q[k].a2 * Y[k];
                S2[k] = (vf)((vi)n2 & ~(tiny(n2) >> 31));
                U1[k] = n1;
                T1[k] = tiny(n1);
            }
            out_l[t] = Y[1][6];
            out_r[t] = Y[1][7];
        }
        for (int k = 0; k < 2; ++k) {
            u1[k] = U1[k];
            s2[k] = S2[k];
            y[k] = Y[k];
            t1[k] = T1[k];
        }
    }
};

} // namespace floor_wave
#pragma GCC diagnostic pop

void BM_FloorEightBells(benchmark::State& state) {
    if (!pv::lane_path_supported(pv::LanePath::avx2)) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    floor_wave::Wave w(RATE);
    time_blocks(state, [&](const float* in_l, const float* in_r, float* l, float* r) {
        w.run(in_l, in_r, l, r, BLOCK);
    });
}

// The engine's own chain wave over the same eight bells, packed once, one run per block: what
// the wave costs beside its floor, without anything else of the block.
void BM_WaveEightBells(benchmark::State& state) {
    pv::BandDsp bands[8];
    pv::BandPlan plans[8];
    for (int j = 0; j < 8; ++j) {
        const pv::BiquadCoeffs c =
            pv::design_biquad(0, pv::default_band_frequency(j + 1), 1.0f, 3.0f, RATE);
        bands[j].section_a.set_coeffs(c);
        bands[j].section_b.set_coeffs(c);
        plans[j].band = &bands[j];
    }
    pv::ChainWave wave;
    pv::pack_chain_wave(wave, plans, 8);
    time_blocks(state, [&](const float* in_l, const float* in_r, float* l, float* r) {
        std::memcpy(l, in_l, BLOCK * sizeof(float));
        std::memcpy(r, in_r, BLOCK * sizeof(float));
        pv::run_chain_wave(wave, l, r, BLOCK);
    });
}

BENCHMARK(BM_FloorEightBells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveEightBells)->Unit(benchmark::kMillisecond);

#ifdef PV_HAVE_REFERENCE_LOOPS
void reference(benchmark::State& state, const char* variant) {
    std::unique_ptr<RefEngine> e(make_ref_engine(variant, RATE));
    time_blocks(state, [&](const float* in_l, const float* in_r, float* l, float* r) {
        e->process(in_l, in_r, l, r, int(BLOCK));
    });
}
BENCHMARK_CAPTURE(reference, ideal, "ideal")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, full_rd, "full-rd")->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
