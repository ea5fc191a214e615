// Audio-thread costs of the parameter set: the per-event id lookup, a value change with a glide
// start, and the per-sample smoother advance.

#include <benchmark/benchmark.h>

#include "framework/params/param_hash.h"
#include "src/params.h"

namespace {

void BM_ListingFind(benchmark::State& state) {
    auto params = pv::construct_params();
    const pv::ParamListing listing = pv::make_param_listing(params);
    std::vector<uint32_t> ids;
    for (const pv::ParamEntry& e : listing)
        ids.push_back(pv::param_hash(e.id));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(listing.find(ids[i]));
        i = (i + 1) % ids.size();
    }
}
BENCHMARK(BM_ListingFind);

void BM_SetNormalizedAndGlide(benchmark::State& state) {
    auto params = pv::construct_params();
    pv::FloatParameter& freq = params->bands[0].freq;
    freq.reset_smoother();
    float n = 0.0f;
    for (auto _ : state) {
        n = n > 0.99f ? 0.0f : n + 0.01f;
        freq.set_normalized(n);
        freq.start_glide(48000.0f);
        benchmark::DoNotOptimize(freq.plain());
    }
}
BENCHMARK(BM_SetNormalizedAndGlide);

// 25 smoothed values per sample, as the engine reads them.
void BM_NextSmoothed25(benchmark::State& state) {
    auto params = pv::construct_params();
    for (pv::BandParams& b : params->bands)
        for (pv::FloatParameter* p : {&b.freq, &b.gain, &b.q}) {
            p->reset_smoother();
            p->set_normalized(0.9f);
            p->start_glide(1e9f); // a long glide: every advance multiplies or adds
        }
    params->out_gain.reset_smoother();
    for (auto _ : state) {
        float sum = 0.0f;
        for (pv::BandParams& b : params->bands)
            sum += b.freq.next_smoothed() + b.gain.next_smoothed() + b.q.next_smoothed();
        sum += params->out_gain.next_smoothed();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NextSmoothed25);

} // namespace

BENCHMARK_MAIN();
