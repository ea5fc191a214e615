#include "framework/process/driver.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/process/flush_to_zero.h"

namespace pv {
namespace {

// A glide starts only when the smoother is not already heading for the new value, so a host
// that repeats a value every block does not keep restarting (and stretching) a glide.
void glide_if_changed(const ParamEntry& entry, std::optional<float> glide_rate) {
    // No rate means that no settings were stored yet, so the value changes without a glide.
    if (!glide_rate || entry.kind != ParamKind::float_param || entry.param == nullptr) {
        return;
    }
    auto* p = static_cast<FloatParameter*>(entry.param);
    if (p->smoother().target() != p->plain()) {
        p->start_glide(*glide_rate);
    }
}

// Expects a non-null param: push_event turns away entries without one. The value is set before the
// glide check, which reads it back as the new goal.
void set_param_normalized(const ParamEntry& entry, float normalized,
                          std::optional<float> glide_rate) {
    entry.param->set_normalized(normalized);
    glide_if_changed(entry, glide_rate);
}

void set_param_modulation(const ParamEntry& entry, float offset, std::optional<float> glide_rate) {
    entry.param->set_modulation(offset);
    glide_if_changed(entry, glide_rate);
}

// Null is tolerated here because reset_all_smoothers walks the whole listing, including entries
// that take no events.
void reset_param_smoother(const ParamEntry& entry) {
    if (entry.param != nullptr) {
        entry.param->reset_smoother();
    }
}

} // namespace

// Relies on member order: params_ is initialized before the overflow vectors that take their size
// from it. One overflow_order_ entry per parameter is enough, since a parameter is listed only
// when its slot is first filled.
ProcessDriver::ProcessDriver(ProcessHooks& hooks)
    : hooks_(hooks), params_(hooks.parameters()),
      events_(std::make_unique<ParamEvent[]>(event_capacity)), overflow_(params_.size()),
      overflow_order_(params_.size()) {}

ProcessDriver::~ProcessDriver() = default;

bool ProcessDriver::activate(const AudioSettings& settings) {
    std::lock_guard guard(lock_);
    reset_all_smoothers();
    // When this fails the smoothers are already reset, while settings from an earlier call stay in
    // force.
    if (!hooks_.prepare(settings)) {
        return false;
    }
    publish_settings(settings);
    return true;
}

void ProcessDriver::store_audio_settings(const AudioSettings& settings) {
    std::lock_guard guard(lock_);
    publish_settings(settings);
}

// The caller holds lock_. The flag is stored last with release order, so a reader that sees it
// true through an acquire load also sees the four values stored before it.
void ProcessDriver::publish_settings(const AudioSettings& settings) {
    settings_ = settings;
    glide_rate_.store(settings.sample_rate, std::memory_order_relaxed);
    min_block_.store(settings.min_block_size, std::memory_order_relaxed);
    max_block_.store(settings.max_block_size, std::memory_order_relaxed);
    mode_.store(settings.process_mode, std::memory_order_relaxed);
    has_settings_.store(true, std::memory_order_release);
}

bool ProcessDriver::activate_with_stored_settings() {
    std::lock_guard guard(lock_);
    if (!settings_) {
        return false;
    }
    reset_all_smoothers();
    return hooks_.prepare(*settings_);
}

void ProcessDriver::deactivate() {
    // Waits until a piece or lifecycle step running on another thread has let go of the lock.
    std::lock_guard guard(lock_);
}

std::optional<AudioSettings> ProcessDriver::audio_settings() const {
    if (!has_settings_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return AudioSettings{
        glide_rate_.load(std::memory_order_relaxed), min_block_.load(std::memory_order_relaxed),
        max_block_.load(std::memory_order_relaxed), mode_.load(std::memory_order_relaxed)};
}

std::optional<float> ProcessDriver::glide_sample_rate() const {
    if (!has_settings_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return glide_rate_.load(std::memory_order_relaxed);
}

bool ProcessDriver::reprepare_after_load(std::span<const uint32_t> loaded_params) {
    std::lock_guard guard(lock_);
    if (!settings_) {
        return false;
    }
    changes_seen_.reset();
    for (const uint32_t index : loaded_params) {
        if (index < params_.size()) {
            reset_param_smoother(params_[index]);
        }
    }
    hooks_.prepare(*settings_);
    ScopedFlushToZero ftz;
    hooks_.clear_filter_state();
    return true;
}

void ProcessDriver::start_processing() {
    processing_.store(true, std::memory_order_release);
    reset();
}

bool ProcessDriver::try_start_processing() {
    // Set before the lock attempt, so processing counts as running even when the answer is false.
    processing_.store(true, std::memory_order_release);
    // Does not wait: if another thread holds the lock, the filter state is left as it is.
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) {
        return false;
    }
    ScopedFlushToZero ftz;
    hooks_.clear_filter_state();
    return true;
}

void ProcessDriver::stop_processing() {
    processing_.store(false, std::memory_order_release);
}

void ProcessDriver::reset() {
    std::lock_guard guard(lock_);
    ScopedFlushToZero ftz;
    hooks_.clear_filter_state();
}

bool ProcessDriver::push_event(const ParamEvent& event) {
    // apply indexes params_ and uses the param pointer unchecked, so this test has to come before
    // anything is stored.
    if (event.param_index >= params_.size() || params_[event.param_index].param == nullptr ||
        !std::isfinite(event.value)) {
        return false;
    }
    if (event_count_ < event_capacity) {
        // Comparing with the last event is enough: a list is sorted when no event is earlier than
        // the one before it. Offsets 0, 64, 32 clear the flag at the third push.
        if (event_count_ > 0 && event.sample_offset < events_[event_count_ - 1].sample_offset) {
            events_sorted_ = false;
        }
        events_[event_count_++] = event;
        return true;
    }
    PendingValue& slot = overflow_[event.param_index];
    // Only an empty slot adds to the order list, so overflow_count_ cannot exceed the number of
    // parameters. Values 0.2 and then 0.7 for one parameter share a slot, and 0.7 remains.
    if (!slot.has_value && !slot.has_modulation) {
        overflow_order_[overflow_count_++] = event.param_index;
    }
    if (event.kind == ParamEventKind::value) {
        slot.value = event.value;
        slot.has_value = true;
    } else {
        slot.modulation = event.value;
        slot.has_modulation = true;
    }
    return false;
}

void ProcessDriver::clear_events() {
    event_count_ = 0;
    events_sorted_ = true;
    // Resets just the slots in use, so the cost does not grow with the size of the listing.
    for (std::size_t i = 0; i < overflow_count_; ++i) {
        overflow_[overflow_order_[i]] = PendingValue{};
    }
    overflow_count_ = 0;
}

// Insertion sort: stable, allocation-free, and linear on the nearly sorted lists hosts send.
void ProcessDriver::sort_events() {
    for (std::size_t i = 1; i < event_count_; ++i) {
        const ParamEvent moving = events_[i];
        std::size_t j = i;
        // The strict comparison keeps equal offsets in push order, so the later of two values at
        // one sample wins. For 10, 30, 20 the last event passes 30 and stops behind 10.
        while (j > 0 && events_[j - 1].sample_offset > moving.sample_offset) {
            events_[j] = events_[j - 1];
            --j;
        }
        events_[j] = moving;
    }
    events_sorted_ = true;
}

void ProcessDriver::apply(const ParamEvent& event, std::optional<float> glide_rate) {
    const ParamEntry& entry = params_[event.param_index];
    if (event.kind == ParamEventKind::value) {
        set_param_normalized(entry, event.value, glide_rate);
    } else {
        set_param_modulation(entry, event.value, glide_rate);
    }
}

void ProcessDriver::apply_overflow(std::optional<float> glide_rate) {
    for (std::size_t i = 0; i < overflow_count_; ++i) {
        const uint32_t index = overflow_order_[i];
        const PendingValue& slot = overflow_[index];
        if (slot.has_value) {
            set_param_normalized(params_[index], slot.value, glide_rate);
        }
        if (slot.has_modulation) {
            set_param_modulation(params_[index], slot.modulation, glide_rate);
        }
    }
}

// Edits reach the values from other threads, which may not touch the smoothers; their glides
// start here instead, on the thread that advances them.
void ProcessDriver::follow_outside_changes(std::optional<float> glide_rate) {
    if (!glide_rate) {
        return;
    }
    // Most blocks follow no change at all: then the values are those seen at the last look.
    const uint32_t changes = Parameter::changes();
    if (changes_seen_ && *changes_seen_ == changes) {
        return;
    }
    for (const ParamEntry& entry : params_) {
        glide_if_changed(entry, glide_rate);
    }
    changes_seen_ = changes;
}

void ProcessDriver::reset_all_smoothers() {
    changes_seen_.reset();
    for (const ParamEntry& entry : params_) {
        reset_param_smoother(entry);
    }
}

void ProcessDriver::process(float* const* channels, uint32_t channel_count, uint32_t frames) {
    ScopedFlushToZero ftz;
    // Only leading channels that are really there are handed on.
    uint32_t usable = 0;
    // Stops at the first null pointer: {a, null} gives 1 channel, {null, b} gives 0, and six valid
    // channels give 2.
    while (channels != nullptr && usable < std::min(channel_count, max_channels) &&
           channels[usable] != nullptr) {
        ++usable;
    }
    channel_count = usable;
    if (!events_sorted_) {
        sort_events();
    }
    // Read once, so all glides started in this block use the same rate.
    const std::optional<float> glide_rate = glide_sample_rate();

    std::size_t next = 0;
    uint32_t start = 0;
    // The body runs at least once, so a block of 0 frames still reaches the hook and applies its
    // events at offset 0.
    do {
        std::lock_guard guard(lock_);
        if (start == 0) {
            // Comes before the events at sample 0, so an event for the same parameter has the last
            // word on where the glide goes.
            follow_outside_changes(glide_rate);
        }
        // Afterwards the next event lies beyond `start`, so each piece of a non-empty block has at
        // least one frame and the loop moves on. With 256 frames and events at 0, 100, 100 and
        // 300, the pieces are 0 to 100 and 100 to 256; the event at 300 is left to apply_rest.
        while (next < event_count_ && events_[next].sample_offset <= start) {
            apply(events_[next++], glide_rate);
        }
        uint32_t end = frames;
        if (next < event_count_ && events_[next].sample_offset < frames) {
            end = events_[next].sample_offset;
        }
        // Entries past channel_count stay null.
        std::array<float*, max_channels> piece{};
        for (uint32_t c = 0; c < channel_count; ++c) {
            piece[c] = channels[c] + start;
        }
        hooks_.process_piece(piece.data(), channel_count, end - start);
        start = end;
    } while (start < frames);

    apply_rest(next, glide_rate);
}

// Offsets matter here only for the order: after sorting, the latest value of a parameter is
// applied last.
void ProcessDriver::flush_events() {
    if (!events_sorted_) {
        sort_events();
    }
    const std::optional<float> glide_rate = glide_sample_rate();
    {
        // The scope ends before apply_rest, which locks for itself and would otherwise block on
        // its own thread.
        std::lock_guard guard(lock_);
        follow_outside_changes(glide_rate);
    }
    apply_rest(0, glide_rate);
}

// Applies the timed events from `next` on and then the spilled-over ones, and empties the list.
void ProcessDriver::apply_rest(std::size_t next, std::optional<float> glide_rate) {
    // A block with nothing left over does not take the lock again.
    if (next < event_count_ || overflow_count_ > 0) {
        std::lock_guard guard(lock_);
        while (next < event_count_) {
            apply(events_[next++], glide_rate);
        }
        apply_overflow(glide_rate);
    }
    clear_events();
}

} // namespace pv
