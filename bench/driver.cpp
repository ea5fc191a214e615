// The processing driver's own cost per host block: event sorting, splitting, applying values with
// glides, the per-piece lock and the flush-to-zero switch, around a plug-in that does nothing.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/params/listing.h"
#include "framework/process/driver.h"

namespace {

constexpr uint32_t kFrames = 512;
constexpr uint32_t kParams = 90;

// The hooks do almost no work, so the measured time belongs to the driver and the parameters it
// updates.
class IdlePlugin : public pv::ProcessHooks {
public:
    IdlePlugin() {
        for (uint32_t i = 0; i < kParams; ++i) {
            // Each parameter has its own allocation, so its address stays fixed while params_
            // grows. A 15 ms glide at 48 kHz lasts 720 frames, longer than one block of 512.
            params_.push_back(std::make_unique<pv::FloatParameter>(
                pv::FloatParamConfig{.name = "P" + std::to_string(i),
                                     .default_value = 0.0f,
                                     .range = pv::FloatRange::linear(-18.0f, 18.0f),
                                     .step = 0.0f,
                                     .unit = " dB",
                                     .formatter = {},
                                     .smoothing = pv::SmoothingStyle::linear,
                                     .smoothing_ms = 15.0f}));
            entries_.push_back(pv::make_entry("p" + std::to_string(i), *params_.back()));
        }
    }
    bool prepare(const pv::AudioSettings&) override { return true; }
    void clear_filter_state() override {}
    void process_piece(float* const* channels, uint32_t channel_count, uint32_t frames) override {
        benchmark::DoNotOptimize(channels);
        benchmark::DoNotOptimize(channel_count + frames);
    }
    std::span<const pv::ParamEntry> parameters() const override { return entries_; }

private:
    std::vector<std::unique_ptr<pv::FloatParameter>> params_;
    std::vector<pv::ParamEntry> entries_;
};

// state.range(0) events per block, spread evenly over it, cycling through the parameters.
void BM_DriverBlock(benchmark::State& state) {
    IdlePlugin plugin;
    pv::ProcessDriver driver(plugin);
    driver.activate({48000.0f, 1, kFrames, pv::ProcessMode::realtime});
    std::vector<float> left(kFrames), right(kFrames);
    std::array<float*, 2> channels{left.data(), right.data()};
    const auto events = static_cast<uint32_t>(state.range(0));
    uint32_t tick = 0;
    for (auto _ : state) {
        for (uint32_t e = 0; e < events; ++e) {
            // The value and the parameter index both come from tick + e: a sum of 5 gives
            // parameter 5 the value 0.05, and a sum of 95 gives it 0.95. Values stay within 0 to
            // 0.99.
            const float value = static_cast<float>((tick + e) % 100) / 100.0f;
            // Multiplying before dividing spreads the offsets over the block: 8 events land on
            // frames 0, 64, 128 and so on up to 448, and 512 events on one frame each. With 0
            // events the loop body never runs, so nothing divides by zero.
            driver.push_event(
                {e * kFrames / events, (tick + e) % kParams, pv::ParamEventKind::value, value});
        }
        driver.process(channels.data(), 2, kFrames);
        ++tick;
    }
    // The inverted rate is seconds per frame: 1000 blocks in 5.12 ms are 512000 frames, or 10 ns
    // each. Pushing the events is part of that time.
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DriverBlock)->Arg(0)->Arg(1)->Arg(8)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
