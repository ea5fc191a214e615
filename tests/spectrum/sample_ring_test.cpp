#include "src/spectrum/sample_ring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

namespace pv {
namespace {

using Frame = std::array<float, SampleRing::kFrame>;

// Sample number s carries the value s + 1, so a written slot never reads as the initial 0.0.
float sample_value(std::uint64_t s) {
    return static_cast<float>(s + 1);
}

// Pushed one by one, or in runs of 37 values, which cross the ring's wrap between two slots.
TEST(SampleRing, CopiesTheNewest2048SamplesOldestFirst) {
    for (bool runs : {false, true}) {
        for (std::uint64_t pushes : {0, 1, 100, 2047, 2048, 2049, 4095, 4096, 4101, 10000}) {
            SCOPED_TRACE(pushes);
            SCOPED_TRACE(runs ? "in runs" : "one by one");
            auto ring = new_sample_ring();
            for (std::uint64_t s = 0; s < pushes;) {
                if (runs) {
                    float run[37];
                    const std::uint64_t n = std::min<std::uint64_t>(37, pushes - s);
                    for (std::uint64_t i = 0; i < n; ++i) {
                        run[i] = sample_value(s + i);
                    }
                    ring->push(run, n);
                    s += n;
                } else {
                    ring->push(sample_value(s++));
                }
            }
            EXPECT_EQ(ring->write_count.load(), pushes);
            Frame frame;
            frame.fill(-1.0f);
            ring->copy_latest(frame);
            for (std::uint64_t i = 0; i < SampleRing::kFrame; ++i) {
                // Frame position i holds sample pushes - 2048 + i; before the first sample: 0.0.
                const bool written = pushes + i >= SampleRing::kFrame;
                const float expected =
                    written ? sample_value(pushes + i - SampleRing::kFrame) : 0.0f;
                ASSERT_EQ(frame[i], expected) << "frame index " << i;
            }
        }
    }
}

TEST(SampleRing, KeepsEverySampleBitForBitAndRereadsTheSameFrame) {
    const std::array<float, 6> specials = {-0.0f,
                                           std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::denorm_min(),
                                           -std::numeric_limits<float>::max(),
                                           0.25f};
    auto ring = new_sample_ring();
    for (float v : specials) {
        ring->push(v);
    }
    Frame first;
    Frame second;
    ring->copy_latest(first);
    ring->copy_latest(second);
    for (std::size_t i = 0; i < specials.size(); ++i) {
        const std::size_t at = SampleRing::kFrame - specials.size() + i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(first[at]),
                  std::bit_cast<std::uint32_t>(specials[i]));
    }
    for (std::size_t i = 0; i < SampleRing::kFrame; ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(first[i]), std::bit_cast<std::uint32_t>(second[i]));
    }
}

// A reader racing the writer sees whole samples from the right slots: consecutive frame
// positions hold sample numbers that are consecutive modulo the ring size (a lapped slot is
// 4096 samples newer, never misplaced), and the newest position never goes back in time.
TEST(SampleRing, ConcurrentReaderSeesSlotConsistentFrames) {
    auto ring = new_sample_ring();
    constexpr std::uint64_t kTotal = 1 << 21; // exact in a float
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::uint64_t s = 0; s < kTotal; ++s) {
            ring->push(sample_value(s));
        }
        done.store(true);
    });
    Frame frame;
    float last_newest = 0.0f;
    int frames = 0;
    while (!done.load() || frames == 0) {
        ring->copy_latest(frame);
        ++frames;
        for (std::size_t i = 0; i + 1 < SampleRing::kFrame; ++i) {
            if (frame[i] == 0.0f) {
                continue; // not written yet
            }
            const auto a = static_cast<std::uint64_t>(frame[i]) - 1;
            const auto b = static_cast<std::uint64_t>(frame[i + 1]) - 1;
            ASSERT_EQ((a + 1) % SampleRing::kSlots, b % SampleRing::kSlots);
        }
        ASSERT_GE(frame.back(), last_newest);
        last_newest = frame.back();
    }
    writer.join();
    ring->copy_latest(frame);
    EXPECT_EQ(frame.back(), sample_value(kTotal - 1));
}

} // namespace
} // namespace pv
