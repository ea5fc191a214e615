#pragma once

#include <cstdint>

#include "src/spectrum/analyzer.h"

namespace pv {

// A qualifying peak of one scan, before ranking and selection. No member initializers: a scan
// keeps room for one per bin and fills only what it uses.
struct ResonanceCandidate {
    std::uint64_t bin;
    float prominence_db;
    float score;
};

// Frequency of analysis bin `bin` at the editor's rate, in single precision.
inline float bin_frequency(std::uint64_t bin, float rate) {
    return (static_cast<float>(bin) * rate) * 0.00048828125f;
}

// Once per editor frame on the post analyzer, after its pass: every second call appends a
// spectrogram row, every call updates the per-bin persistence and rebuilds the ranked list of at
// most five resonances. Does nothing while frozen. `rate` is the editor's rate (at least 44100).
void scan_resonances(SpectrumAnalyzer& analyzer, float rate, bool frozen);

} // namespace pv
