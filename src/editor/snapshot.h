#pragma once
// The snapshot of all eight bands' settings, a plain value: what undo, redo and the A/B slots
// hold.

#include <array>
#include <cstdint>

namespace pv {

struct BandSnapshot {
    float freq = 1000.f; // Hz
    float gain = 0.f;    // dB
    float q = 1.f;
    float dyn = 0.f;      // dB
    uint8_t shape = 0;    // BandShape index
    uint8_t mode = 0;     // StereoMode index
    uint8_t split = 0;    // SplitMode index
    bool enabled = false; // the band's `en`
    uint8_t slope = 0;    // BandSlope index
    friend bool operator==(const BandSnapshot&, const BandSnapshot&) = default;
};

struct EqSnapshot {
    std::array<BandSnapshot, 8> bands{}; // index 0 is band 1
    friend bool operator==(const EqSnapshot&, const EqSnapshot&) = default;
};

} // namespace pv
