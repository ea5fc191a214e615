#pragma once
// A bounded single-producer single-consumer queue of editor edits on their way to the host.
// The producer is the editor's thread; the consumer is whichever host thread runs process or
// params.flush (never both at once). Neither side allocates, locks or waits.

#include "framework/clap/abi.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pv::clap {

struct EditEvent {
    enum class Kind : uint8_t { begin, value, end };
    Kind kind = Kind::value;
    clap_id id = 0;
    double value = 0.0; // CLAP units, for Kind::value
};

template <std::size_t Capacity>
class EditQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // Producer. False when full: the edit has already reached the parameter, only the host's
    // notice of it is lost.
    bool push(const EditEvent& event) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity) {
            return false;
        }
        slots_[tail & (Capacity - 1)] = event;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest edit without removing it, or nullptr when empty.
    const EditEvent* front() const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return &slots_[head & (Capacity - 1)];
    }

    // Consumer: drops the edit that front() gave.
    void pop() {
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    std::array<EditEvent, Capacity> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0}; // consumer's
    alignas(64) std::atomic<std::size_t> tail_{0}; // producer's
};

} // namespace pv::clap
