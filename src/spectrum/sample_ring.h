#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pv {

// Hands mono samples from the audio thread to the editor thread without a lock. One writer and
// one reader; every cell is a relaxed atomic, so a sample is never torn, but a frame copied while
// the writer laps the reader may mix in a few samples 4096 positions newer. That is tolerated.
struct SampleRing {
    static constexpr std::size_t kSlots = 4096;
    static constexpr std::size_t kFrame = 2048;
    static_assert(std::has_single_bit(kSlots), "slot index is the count's low bits");

    // Float bits, so the cells are lock-free on every target we build for.
    std::array<std::atomic<std::uint32_t>, kSlots> slots{};
    std::atomic<std::uint64_t> write_count{0};

    // Audio thread only: one load, two stores and a mask, no allocation, no lock.
    void push(float value) noexcept {
        const std::uint64_t c = write_count.load(std::memory_order_relaxed);
        slots[c & (kSlots - 1)].store(std::bit_cast<std::uint32_t>(value),
                                      std::memory_order_relaxed);
        write_count.store(c + 1, std::memory_order_relaxed);
    }
    // Audio thread only: the values in order, as that many single pushes leave the ring, with
    // the count read and stored once rather than carried through memory from sample to sample.
    // The slots are written in runs that do not wrap, so no index is masked per sample; each
    // slot is still stored alone, relaxed, and before the count.
    void push(const float* values, std::size_t n) noexcept {
        const std::uint64_t c = write_count.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < n;) {
            const std::size_t at = static_cast<std::size_t>((c + i) & (kSlots - 1));
            const std::size_t run = std::min(n - i, kSlots - at);
            std::atomic<std::uint32_t>* const to = slots.data() + at;
#pragma GCC unroll 8
            for (std::size_t k = 0; k < run; ++k) {
                to[k].store(std::bit_cast<std::uint32_t>(values[i + k]), std::memory_order_relaxed);
            }
            i += run;
        }
        write_count.store(c + n, std::memory_order_relaxed);
    }

    // Newest 2048 samples, oldest first. Unsigned wrap keeps the start right before 2048 pushes,
    // where the front of the frame is still the initial zeros.
    void copy_latest(float* frame) const noexcept {
        const std::uint64_t c = write_count.load(std::memory_order_relaxed);
        const std::uint64_t start = c - kFrame;
        for (std::size_t i = 0; i < kFrame; ++i) {
            frame[i] = std::bit_cast<float>(
                slots[(start + i) & (kSlots - 1)].load(std::memory_order_relaxed));
        }
    }
    void copy_latest(std::array<float, kFrame>& frame) const noexcept {
        copy_latest(frame.data());
    }
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

inline std::shared_ptr<SampleRing> new_sample_ring() {
    // Value-initialised atomics start at 0, whose bits are the float 0.0.
    return std::make_shared<SampleRing>();
}

} // namespace pv
