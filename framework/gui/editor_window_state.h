#pragma once
// The editor window's state, shared by the parameter set (which persists `size`) and the editor
// adapter (which opens the window at `size` and hands `requested_size` to the host).

#include <atomic>
#include <cstdint>
#include <optional>

namespace pv {

struct WindowSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Pairs are packed into one 64-bit cell so that a reader never sees a torn width/height.
class EditorWindowState {
public:
    static constexpr WindowSize DEFAULT_SIZE{900, 500};

    WindowSize size() const { return unpack(size_.load(std::memory_order_acquire)); }
    void set_size(WindowSize s) { size_.store(pack(s), std::memory_order_release); }

    std::optional<WindowSize> requested_size() const {
        uint64_t v = requested_.load(std::memory_order_acquire);
        if (v == NO_REQUEST)
            return std::nullopt;
        return unpack(v);
    }
    void set_requested_size(std::optional<WindowSize> s) {
        requested_.store(s ? pack(*s) : NO_REQUEST, std::memory_order_release);
    }
    // Takes the pending request, if any, leaving none.
    std::optional<WindowSize> take_requested_size() {
        uint64_t v = requested_.exchange(NO_REQUEST, std::memory_order_acq_rel);
        if (v == NO_REQUEST)
            return std::nullopt;
        return unpack(v);
    }

    bool is_open() const { return open_.load(std::memory_order_acquire); }
    void set_open(bool open) { open_.store(open, std::memory_order_release); }

private:
    // No real request is 0xFFFFFFFF x 0xFFFFFFFF, so that value stands for "none".
    static constexpr uint64_t NO_REQUEST = ~uint64_t{0};
    static constexpr uint64_t pack(WindowSize s) {
        return (uint64_t{s.width} << 32) | uint64_t{s.height};
    }
    static constexpr WindowSize unpack(uint64_t v) {
        return {static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v & 0xFFFFFFFFu)};
    }

    std::atomic<uint64_t> size_{pack(DEFAULT_SIZE)};
    std::atomic<uint64_t> requested_{NO_REQUEST};
    std::atomic<bool> open_{false};
};

} // namespace pv
