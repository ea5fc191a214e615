#pragma once
// The plug-in object: one per instance, kept by the framework behind the plug-in lock. It holds
// the engine state, the shared parameter set, the analyzer rings and the small cells through
// which the engine publishes what the editor shows.

#include <array>
#include <atomic>
#include <memory>

#include "framework/process/audio_settings.h"
#include "src/engine/band.h"
#include "src/engine/biquad.h"
#include "src/params.h"
#include "src/spectrum/sample_ring.h"

namespace pv {

// Shared cells hold whole floats read and written with relaxed loads and stores; there is no
// ordering between cells.
static_assert(std::atomic<float>::is_always_lock_free);
using FloatCell = std::atomic<float>;
using BandFloatCells = std::array<std::atomic<float>, kBandCount>;

struct EqPlugin {
    // Audio thread and lifecycle steps only, both under the plug-in lock.
    std::array<BandDsp, kBandCount> bands{};
    BiquadSection solo_filter_l; // left channel or mid signal
    BiquadSection solo_filter_r; // right channel or side signal

    std::shared_ptr<EqParams> params;
    // Written by the audio thread (one sample per processed sample), read by the editor.
    std::shared_ptr<SampleRing> pre_ring;  // input mids
    std::shared_ptr<SampleRing> post_ring; // output mids
    // Written under the plug-in lock by activation and state load; 44100 until then.
    std::shared_ptr<FloatCell> host_sample_rate;
    // Written by the audio thread at each control point: per band, final gain minus smoothed
    // static gain in dB; 0 for a disabled band.
    std::shared_ptr<BandFloatCells> dyn_gain_offsets;
    // Written by the audio thread once per call: decayed output peaks, linear.
    std::shared_ptr<FloatCell> peak_l;
    std::shared_ptr<FloatCell> peak_r;
};

inline constexpr float INITIAL_SAMPLE_RATE = 44100.0f;

// The default state; running out of memory ends the process (no other failure).
EqPlugin construct_plugin();

// Activation: stores the host rate, then clears the filter state. Never fails.
bool prepare_audio(EqPlugin& plugin, const AudioSettings& settings);

// The plug-in's reset: section states, ramps, envelopes and ready flags. Coefficients, the
// last-design fields, parameters, rings and shared cells stay.
void clear_filter_state(EqPlugin& plugin);

} // namespace pv
