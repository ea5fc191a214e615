// A steady tone through the engine's output ring, analysed and scanned frame by frame as the
// editor does, is named as the first resonance.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "framework/process/audio_settings.h"
#include "src/engine/block.h"
#include "src/plugin.h"
#include "src/spectrum/analyzer.h"
#include "src/spectrum/resonance.h"

namespace pv {
namespace {

TEST(SpectrumThroughEngine, SineOnThePostRingIsTheFirstResonance) {
    constexpr float kRate = 48000.0f;
    constexpr std::uint32_t kBlock = 512;
    EqPlugin plugin = construct_plugin();
    AudioSettings settings;
    settings.sample_rate = kRate;
    settings.min_block_size = kBlock;
    settings.max_block_size = kBlock;
    ASSERT_TRUE(prepare_audio(plugin, settings));

    SpectrumAnalyzer post = new_spectrum_analyzer();
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    std::array<float*, 2> channels = {left.data(), right.data()};
    std::uint64_t sample = 0;
    for (int frame = 0; frame < 40; ++frame) {
        // Two blocks between editor frames, about the 25 ms repaint interval.
        for (int b = 0; b < 2; ++b) {
            for (std::uint32_t i = 0; i < kBlock; ++i, ++sample) {
                const double t = static_cast<double>(sample) / kRate;
                left[i] = right[i] =
                    0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 2500.0 * t));
            }
            process_block(plugin, channels.data(), 2, kBlock);
        }
        analyze_frame(post, *plugin.post_ring);
        scan_resonances(post, kRate, false);
    }
    ASSERT_EQ(plugin.post_ring->write_count.load(), sample);
    ASSERT_FALSE(post.resonances.empty());
    const ResonancePeak& first = post.resonances.front();
    EXPECT_EQ(first.note, "D#7");
    EXPECT_NEAR(first.freq_hz, 2500.0f, kRate / 2048.0f);
    EXPECT_GT(first.prominence_db, 20.0f); // a pure tone over an empty neighbourhood
    EXPECT_EQ(first.q, 10.0f);
    EXPECT_GT(first.persistence, 0.9f);
}

} // namespace
} // namespace pv
