#pragma once
// The processing driver: the plug-in lock, the stored AudioSettings, the processing-running flag
// and the host-independent lifecycle steps, and the audio-thread loop that splits a host block at
// timed parameter changes and hands each piece to the plug-in. The CLAP and VST3 wrappers only
// translate their own calls and events into this interface.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "framework/params/listing.h"
#include "framework/process/audio_settings.h"

namespace pv {

// What the driver asks of the plug-in it drives. Every call but parameters() is made with the
// plug-in lock held and flush-to-zero in the state the comment gives.
class ProcessHooks {
public:
    virtual ~ProcessHooks() = default;
    // Activation step with the host's set-up; a false answer fails the activation.
    virtual bool prepare(const AudioSettings& settings) = 0;
    // The plug-in's reset; called with flush-to-zero on.
    virtual void clear_filter_state() = 0;
    // One call of block processing for one piece, in place; channel_count is 0, 1 or 2 and every
    // channel holds `frames` samples (possibly 0). Audio thread, flush-to-zero on.
    virtual void process_piece(float* const* channels, uint32_t channel_count, uint32_t frames) = 0;
    // The listing the framework indexed at creation (ParamListing::entries()); events name
    // parameters by position in it. Read once, by the driver's constructor, and kept: it must
    // stay valid and unchanged for the driver's lifetime.
    virtual std::span<const ParamEntry> parameters() const = 0;
};

enum class ParamEventKind : uint8_t {
    value,      // a new unmodulated normalized value, 0..1
    modulation, // a new modulation offset in normalized units (CLAP)
};

struct ParamEvent {
    uint32_t sample_offset = 0; // from the start of the host block; past its end = at its end
    uint32_t param_index = 0;   // position in ProcessHooks::parameters()
    ParamEventKind kind = ParamEventKind::value;
    float value = 0.0f;
};

class ProcessDriver {
public:
    // Events one host block can hold at their sample; see push_event for what happens past it.
    static constexpr std::size_t event_capacity = 4096;
    // The engine reads at most two channels; further ones are not handed on.
    static constexpr uint32_t max_channels = 2;

    // Allocates everything the audio thread will use. `hooks` must outlive the driver.
    explicit ProcessDriver(ProcessHooks& hooks);
    ~ProcessDriver();
    ProcessDriver(const ProcessDriver&) = delete;
    ProcessDriver& operator=(const ProcessDriver&) = delete;

    // ---- main thread -------------------------------------------------------------------------

    // CLAP activate: resets every smoother, prepares under the lock and stores `settings`.
    // Answers what prepare answered; settings are stored only on success.
    bool activate(const AudioSettings& settings);
    // VST3 setupProcessing: stores the settings and nothing else.
    void store_audio_settings(const AudioSettings& settings);
    // VST3 setActive(true): false without stored settings (nothing happens then); otherwise
    // resets every smoother and prepares under the lock with the stored settings.
    bool activate_with_stored_settings();
    // CLAP deactivate, VST3 setActive(false): takes and releases the lock, nothing else.
    void deactivate();

    // The settings stored by activate or store_audio_settings; deactivation keeps them.
    // Lock-free, so it may be asked with the plug-in lock held.
    std::optional<AudioSettings> audio_settings() const;
    // The stored sample rate for glides started outside the driver (editor edits), or nothing
    // before the first settings. Any thread, lock-free.
    std::optional<float> glide_sample_rate() const;

    // State load, after the loaded values were set: when settings are stored, resets the
    // smoothers of the listed parameters (positions in parameters()), then under the lock
    // prepares with the stored settings and clears the filter state with flush-to-zero on.
    // Answers whether settings were stored (false: nothing happened).
    bool reprepare_after_load(std::span<const uint32_t> loaded_params);

    // The plug-in lock itself, for framework steps that must run between pieces or beside the
    // lifecycle steps (a state applied on the audio thread). Never held across a call into the
    // driver, which takes it itself.
    std::mutex& plugin_lock() { return lock_; }

    // ---- audio thread --------------------------------------------------------------------------
    // CLAP start_processing and reset may also come on the main thread. The event calls belong
    // to whichever thread processes or flushes, one at a time.

    // CLAP start_processing: marks processing running, then clears the filter state under the
    // lock, waiting for it, with flush-to-zero on.
    void start_processing();
    // VST3 setProcessing(true): marks processing running and clears the filter state only when
    // the lock is free at that moment. Answers whether the reset ran.
    bool try_start_processing();
    // CLAP stop_processing, VST3 setProcessing(false).
    void stop_processing();
    bool processing() const { return processing_.load(std::memory_order_acquire); }
    // CLAP reset: clears the filter state under the lock with flush-to-zero on.
    void reset();

    // Events of the coming block, in any order (equal offsets keep their push order). Past
    // event_capacity an event is not lost: its parameter's latest value and modulation are kept
    // aside and applied at the end of the block, after every timed event. Events naming no
    // parameter or carrying a value that is not finite are ignored. Answers false when the event
    // was ignored or kept aside rather than timed.
    bool push_event(const ParamEvent& event);
    // Drops the events pushed so far (process() does this itself when it ends).
    void clear_events();

    // Applies every pushed event now, under the lock, without processing audio: for parameter
    // flushes that are not a host block (CLAP params.flush). Glides start as in process().
    void flush_events();

    // One host block, processed in place. Splits it at every distinct event offset below
    // `frames`; before each piece applies the events at its first sample (starting glides once
    // settings exist), then runs process_piece for it, each piece under the lock taken for it.
    // Values changed outside the driver since the last block (editor edits) start their glide
    // at the block's first sample.
    // Events at or past `frames` are applied after the last piece. A block of 0 frames is one
    // piece of 0 frames. Flush-to-zero is on for the whole call and restored afterwards.
    void process(float* const* channels, uint32_t channel_count, uint32_t frames);

private:
    // A parameter's latest value and modulation that did not fit into the timed events.
    struct PendingValue {
        float value = 0.0f;
        float modulation = 0.0f;
        bool has_value = false;
        bool has_modulation = false;
    };

    void apply(const ParamEvent& event, std::optional<float> glide_rate);
    void apply_overflow(std::optional<float> glide_rate);
    void follow_outside_changes(std::optional<float> glide_rate);
    void apply_rest(std::size_t next, std::optional<float> glide_rate);
    void publish_settings(const AudioSettings& settings);
    void reset_all_smoothers();
    void sort_events();

    ProcessHooks& hooks_;
    std::span<const ParamEntry> params_; // fixed at construction

    std::mutex lock_; // the plug-in lock

    // Main thread, read and written under lock_.
    std::optional<AudioSettings> settings_;
    // A lock-free copy of settings_ for any thread, published by has_settings_ (settings only
    // change at set-up, never while they are being read for processing).
    std::atomic<float> glide_rate_{0.0f};
    std::atomic<uint32_t> min_block_{0};
    std::atomic<uint32_t> max_block_{0};
    std::atomic<ProcessMode> mode_{ProcessMode::realtime};
    std::atomic<bool> has_settings_{false};
    std::atomic<bool> processing_{false};

    // Audio thread only: the timed events of the current block and the ones past capacity.
    std::unique_ptr<ParamEvent[]> events_; // event_capacity entries
    std::size_t event_count_ = 0;
    bool events_sorted_ = true;
    std::vector<PendingValue> overflow_;   // one slot per parameter
    std::vector<uint32_t> overflow_order_; // parameters with a filled slot, in order of arrival
    std::size_t overflow_count_ = 0;
    // Parameter::changes() when the outside changes were last followed; under lock_.
    std::optional<uint32_t> changes_seen_;
};

} // namespace pv
