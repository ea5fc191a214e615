/*
 * While record is on, prepare and process_piece append what they were given to vectors that a test
 * reads afterwards; counters and flags are updated either way. A piece is handled in a fixed
 * order: parameters and smoother state are captured first, then the gain smoother advances and the
 * audio is halved in place. The event helpers build input addressed by listing position, and the
 * stereo buffer supplies channel pointers to real storage.
 */
#pragma once
// A plug-in stand-in for the driver: real parameters of every kind and hooks that record what the
// driver asked of them, the way the engine would see it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/params/listing.h"
#include "framework/process/driver.h"
#include "framework/process/flush_to_zero.h"

namespace pv::test {

inline constexpr EnumVariant kModeVariants[] = {
    {"stereo", "Stereo"}, {"mid", "Mid"}, {"side", "Side"}};

struct PieceRecord {
    uint32_t frames = 0;
    uint32_t channel_count = 0;
    // Pointers, not samples: good only while the caller's buffer lives. Slots beyond channel_count
    // stay null.
    std::array<const float*, 2> channels{};
    float gain = 0.0f; // plain values at the piece's first sample
    float freq = 0.0f;
    int32_t gain_steps_left = 0; // the gain smoother before the piece advances it
    bool on = false;
    int32_t mode = 0;
    bool flush_to_zero = false;
};

class FakePlugin : public ProcessHooks {
public:
    // Listing positions.
    static constexpr uint32_t gain_index = 0, freq_index = 1, thresh_index = 2, on_index = 3,
                              mode_index = 4;

    FloatParameter gain{{.name = "Gain",
                         .default_value = 0.0f,
                         .range = FloatRange::linear(-18.0f, 18.0f),
                         .unit = " dB",
                         .formatter = {},
                         .smoothing = SmoothingStyle::linear,
                         .smoothing_ms = 15.0f}};
    FloatParameter freq{{.name = "Freq",
                         .default_value = 1000.0f,
                         .range = FloatRange::skewed(20.0f, 20000.0f, 0.25f),
                         .unit = " Hz",
                         .formatter = {},
                         .smoothing = SmoothingStyle::logarithmic,
                         .smoothing_ms = 15.0f}};
    FloatParameter thresh{{.name = "Thresh",
                           .default_value = -18.0f,
                           .range = FloatRange::linear(-48.0f, 0.0f),
                           .step = 0.5f,
                           .unit = " dB",
                           .formatter = {},
                           .smoothing = SmoothingStyle::none,
                           .smoothing_ms = 0.0f}};
    BoolParameter on{"On", false};
    EnumParameter mode{"Mode", kModeVariants, 0};
    // The order must match the index constants above. The list also has to follow the parameters
    // in the class, because members initialise in declaration order and make_entry is handed each
    // of them.
    std::vector<ParamEntry> entries{make_entry("gain", gain), make_entry("freq", freq),
                                    make_entry("thresh", thresh), make_entry("on", on),
                                    make_entry("mode", mode)};

    // What the hooks saw.
    std::vector<PieceRecord> pieces;
    std::vector<AudioSettings> prepared;
    int clears = 0;
    // Counts even with record off, when pieces stays empty.
    int piece_calls = 0;
    bool clear_saw_flush_to_zero = false;
    // Per processed sample, like the engine: advances the gain smoother (last value kept).
    float last_smoothed_gain = 0.0f;

    // Returned after the settings are recorded, so a refused prepare still shows in prepared.
    bool prepare_answer = true;
    bool record = true; // off where recording itself would allocate

    bool prepare(const AudioSettings& settings) override {
        if (record) {
            prepared.push_back(settings);
        }
        return prepare_answer;
    }
    void clear_filter_state() override {
        ++clears;
        clear_saw_flush_to_zero = flush_to_zero_on();
    }
    void process_piece(float* const* channels, uint32_t channel_count, uint32_t frames) override {
        ++piece_calls;
        if (record) {
            PieceRecord r;
            r.frames = frames;
            r.channel_count = channel_count;
            // The record has two slots; pointers of further channels are dropped, though
            // channel_count keeps the full number and the loop below scales every channel.
            for (uint32_t c = 0; c < channel_count && c < 2; ++c) {
                r.channels[c] = channels[c];
            }
            r.gain = gain.plain();
            r.freq = freq.plain();
            r.gain_steps_left = gain.smoother().steps_left();
            r.on = on.plain();
            r.mode = mode.plain();
            r.flush_to_zero = flush_to_zero_on();
            pieces.push_back(r);
        }
        for (uint32_t i = 0; i < frames; ++i) {
            // Kept outside the channel loop so the smoother takes one step per frame: a stereo
            // piece of 64 frames takes 64 steps, not 128.
            last_smoothed_gain = gain.next_smoothed();
            for (uint32_t c = 0; c < channel_count; ++c) {
                channels[c][i] *= 0.5f; // touch the audio so a bad pointer shows under ASan
            }
        }
    }
    std::span<const ParamEntry> parameters() const override { return entries; }

    std::vector<uint32_t> piece_lengths() const {
        std::vector<uint32_t> out;
        for (const PieceRecord& p : pieces) {
            out.push_back(p.frames);
        }
        return out;
    }
};

inline ParamEvent value_event(uint32_t offset, uint32_t index, float normalized) {
    return {offset, index, ParamEventKind::value, normalized};
}
inline ParamEvent modulation_event(uint32_t offset, uint32_t index, float offset_normalized) {
    return {offset, index, ParamEventKind::modulation, offset_normalized};
}

// A stereo buffer of `frames` samples per channel.
struct StereoBuffer {
    // Samples start at 1.0, so one trip through process_piece leaves 0.5 and a second leaves 0.25.
    explicit StereoBuffer(std::size_t frames) : left(frames, 1.0f), right(frames, 1.0f) {}
    std::vector<float> left, right;
    // Declared after the vectors because it takes their data pointers. A copied struct would still
    // point at the source's samples, and resizing a vector can leave its pointer stale, so keep
    // one buffer in place.
    std::array<float*, 2> channels{left.data(), right.data()};
};

} // namespace pv::test
