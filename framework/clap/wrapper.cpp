/*
 * Presents a PluginBinding to a CLAP host as the C table of function pointers that the host
 * expects. The static callbacks find their Wrapper through plugin_data, check the host's pointers
 * and pass the work to the binding or its driver. Host parameter events are translated into driver
 * events before the audio they apply to is processed; editor edits go the other way, through a
 * queue that process or params flush empties into the host's output list. Calls are expected in
 * the order init, activate, start_processing, process and back down again, and destroy frees the
 * wrapper together with its record.
 */
#include "framework/clap/wrapper.h"

#include "framework/clap/edit_queue.h"
#include "framework/clap/run_loop.h"
#include "framework/params/clap_answers.h"
#include "framework/state/state_stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

namespace pv::clap {
namespace {

// Width of the scratch memory and of the pointer array in run_block, so a layout with more output
// channels is cut to this count.
constexpr uint32_t MAX_CHANNELS = ProcessDriver::max_channels;
// Upper bound per channel for the scratch memory: 8192 floats of 4 bytes make 32 KiB a channel.
constexpr uint32_t MAX_SCRATCH_FRAMES = 8192;
// The two ports name each other as in_place_pair in ports_get, so their ids have to differ.
constexpr clap_id INPUT_PORT_ID = 0;
constexpr clap_id OUTPUT_PORT_ID = 1;

// The host's rate rounded to single precision; a value beyond float's range saturates to an
// infinity instead of the undefined conversion.
float to_single(double x) {
    // A NaN fails both comparisons and stays a NaN through the cast. A rate of 1e39 is above
    // float's maximum of about 3.4e38 and becomes infinity.
    if (x > std::numeric_limits<float>::max()) {
        return std::numeric_limits<float>::infinity();
    }
    if (x < -std::numeric_limits<float>::max()) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(x);
}

// CLAP names a type for one and two channels here; for other counts null leaves the port untyped
// and the channel count speaks for itself.
const char* port_type_of(uint32_t channels) {
    switch (channels) {
    case 1:
        return CLAP_PORT_MONO;
    case 2:
        return CLAP_PORT_STEREO;
    default:
        return nullptr;
    }
}

// One plug-in instance as the host sees it. HostLink is a private base, so only code inside the
// class can hand the wrapper out as a HostLink, as init and gui_set_parent do.
class Wrapper final : HostLink {
public:
    // Stores its own address in plugin_data, so the object must stay where it was created: a copy
    // or move would leave the record pointing at the old one. No host function is called yet; that
    // waits for init.
    Wrapper(const clap_host* host, const clap_plugin_descriptor* descriptor,
            std::unique_ptr<PluginBinding> binding)
        : host_(host), binding_(std::move(binding)) {
        plugin_.desc = descriptor;
        plugin_.plugin_data = this;
        plugin_.init = &Wrapper::init;
        plugin_.destroy = &Wrapper::destroy;
        plugin_.activate = &Wrapper::activate;
        plugin_.deactivate = &Wrapper::deactivate;
        plugin_.start_processing = &Wrapper::start_processing;
        plugin_.stop_processing = &Wrapper::stop_processing;
        plugin_.reset = &Wrapper::reset;
        plugin_.process = &Wrapper::process;
        plugin_.get_extension = &Wrapper::get_extension;
        plugin_.on_main_thread = &Wrapper::on_main_thread;
    }

    // Points into this object and therefore stays valid until destroy deletes the wrapper.
    const clap_plugin* record() const { return &plugin_; }

private:
    // The way back from the host's record to the instance. It gives null for a null record, which
    // the callbacks turn into their own failure answer.
    static Wrapper* self(const clap_plugin* plugin) {
        return plugin != nullptr ? static_cast<Wrapper*>(plugin->plugin_data) : nullptr;
    }

    // T has to be the record type that belongs to id, as the cast checks nothing. Null means that
    // the host lacks the extension or cannot be asked.
    template <class T>
    const T* host_extension(const char* id) const {
        if (host_->get_extension == nullptr) {
            return nullptr;
        }
        return static_cast<const T*>(host_->get_extension(host_, id));
    }

    // ---- clap_plugin ---------------------------------------------------------------------

    static bool init(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        if (w == nullptr) {
            return false;
        }
        // CLAP allows host extensions to be requested from init on, not earlier, which is why
        // these pointers are not filled in the constructor. Either may be null and is tested at
        // each use.
        w->host_params_ = w->host_extension<clap_host_params>(CLAP_EXT_PARAMS);
        w->host_gui_ = w->host_extension<clap_host_gui>(CLAP_EXT_GUI);
        w->run_loop_.attach(
            w->host_, w->host_extension<clap_host_timer_support>(CLAP_EXT_TIMER_SUPPORT),
            w->host_extension<clap_host_posix_fd_support>(CLAP_EXT_POSIX_FD_SUPPORT));
        // From here on the binding can reach the host through the HostLink functions, so the
        // extension pointers are set before it.
        w->binding_->connect(*w);
        if (EditorEmbedding* editor = w->binding_->editor()) {
            // The handler keeps a bare pointer to the wrapper. destroy closes the editor before it
            // deletes the wrapper.
            editor->set_resize_handler(
                [w](uint32_t width, uint32_t height) { return w->request_resize(width, height); });
        }
        return true;
    }

    static void destroy(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        if (w == nullptr) {
            return;
        }
        // A host that skips the closing calls still gets an orderly teardown. An open window
        // goes first: it unregisters from the run loop, which must still be there.
        if (EditorEmbedding* editor = w->binding_->editor()) {
            editor->close();
        }
        // Processing is stopped before deactivation, the reverse of the order in which the host
        // started them.
        if (w->binding_->driver().processing()) {
            w->binding_->driver().stop_processing();
        }
        if (w->active_) {
            w->binding_->driver().deactivate();
        }
        // The record that the host holds is a member of the wrapper, so plugin dangles after this
        // line.
        delete w;
    }

    static bool activate(const clap_plugin* plugin, double sample_rate, uint32_t min_frames,
                         uint32_t max_frames) {
        Wrapper* w = self(plugin);
        if (w == nullptr) {
            return false;
        }
        // Stand-ins for output channels the host leaves out. Bounded, whatever the host
        // promises: a longer block then goes through in pieces of this size.
        const uint32_t scratch_frames = std::clamp<uint32_t>(max_frames, 1, MAX_SCRATCH_FRAMES);
        // A C++ exception must not travel into the host's C code, so running out of memory becomes
        // a plain refusal. The memory is taken here because process must not allocate.
        try {
            w->scratch_.assign(std::size_t{MAX_CHANNELS} * scratch_frames, 0.0f);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Set after the storage has its new size, since run_block uses this number as the stride
        // between channels. The clamp gives 1 for max_frames of 0, 512 for 512 and 8192 for
        // 100000. The lower bound matters: a piece of 0 frames would keep the loop in run_block
        // from advancing.
        w->scratch_frames_ = scratch_frames;
        // The driver is told the host's own frame limits; the cap applies to the scratch memory
        // alone.
        const AudioSettings settings{to_single(sample_rate), min_frames, max_frames,
                                     w->render_mode_};
        // Follows the driver's answer, so after a refused activation process returns an error
        // without touching the driver.
        w->active_ = w->binding_->driver().activate(settings);
        return w->active_;
    }

    static void deactivate(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        if (w == nullptr) {
            return;
        }
        w->binding_->driver().deactivate();
        w->active_ = false;
    }

    // The driver holds the processing state; destroy and queue_edit read it back through
    // processing().
    static bool start_processing(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        if (w == nullptr) {
            return false;
        }
        w->binding_->driver().start_processing();
        return true;
    }

    static void stop_processing(const clap_plugin* plugin) {
        if (Wrapper* w = self(plugin)) {
            w->binding_->driver().stop_processing();
        }
    }

    static void reset(const clap_plugin* plugin) {
        if (Wrapper* w = self(plugin)) {
            w->binding_->driver().reset();
        }
    }

    // The host's reply to request_callback, which request_main_thread asks for.
    static void on_main_thread(const clap_plugin* plugin) {
        if (Wrapper* w = self(plugin)) {
            w->binding_->on_main_thread();
        }
    }

    // ---- processing ----------------------------------------------------------------------

    // A CLAP value or modulation amount of a parameter as a driver event at offset 0; false for
    // an id that names no parameter. Allocation-free.
    bool driver_event(clap_id id, ParamEventKind kind, double clap_value, ParamEvent& event) const {
        // The driver addresses parameters by their position in the listing, the host by id;
        // index_of joins the two and gives a negative number for an unknown id.
        const ParamListing& listing = binding_->listing();
        const std::ptrdiff_t index = listing.index_of(id);
        if (index < 0) {
            return false;
        }
        event.sample_offset = 0;
        event.param_index = static_cast<uint32_t>(index);
        event.kind = kind;
        const Parameter& param = *listing[static_cast<std::size_t>(index)].param;
        // Clamped while still a double: beyond float's range the value would otherwise become
        // an infinity, which the driver drops, instead of the end of the range. A modulation
        // amount past the whole range acts as one of exactly the range.
        const double max = clap_max_value(param);
        // Values start at 0 on the CLAP scale, while a modulation amount may point either way.
        // With a maximum of 10, a value of 12 becomes 10 and a value of -3 becomes 0, but a
        // modulation of -3 stays and one of -15 becomes -10.
        const double low = kind == ParamEventKind::value ? 0.0 : -max;
        event.value = clap_to_normalized(param, std::clamp(clap_value, low, max));
        return true;
    }

    // Turns one host event into a driver event; false for events that are not parameter
    // changes, are too short for their type, or name no parameter.
    bool translate(const clap_event_header* h, ParamEvent& event) const {
        // Type numbers have meaning only within their event space, so the space is tested before
        // the type.
        if (h == nullptr || h->space_id != CLAP_CORE_EVENT_SPACE_ID) {
            return false;
        }
        // The size is tested before the cast so that no field is read past the end of a short
        // event. A longer one is accepted, because the known fields sit at its start.
        if (h->type == CLAP_EVENT_PARAM_VALUE && h->size >= sizeof(clap_event_param_value)) {
            const auto* e = reinterpret_cast<const clap_event_param_value*>(h);
            return driver_event(e->param_id, ParamEventKind::value, e->value, event);
        }
        if (h->type == CLAP_EVENT_PARAM_MOD && h->size >= sizeof(clap_event_param_mod)) {
            const auto* e = reinterpret_cast<const clap_event_param_mod*>(h);
            return driver_event(e->param_id, ParamEventKind::modulation, e->amount, event);
        }
        return false;
    }

    // One block on the audio thread. Without an active driver there is no valid scratch size or
    // setting to work with, so the block is refused before any event is moved.
    static int32_t process(const clap_plugin* plugin, const clap_process* p) {
        Wrapper* w = self(plugin);
        if (w == nullptr || p == nullptr || !w->active_) {
            return CLAP_PROCESS_ERROR;
        }
        // Edits first; the driver starts their glides from the block's first sample.
        w->send_edits(p->out_events);
        w->run_block(*p);
        // Leaves it to the host to stop calling once the output has become quiet.
        return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
    }

    // Runs the first input and first output port through the driver, in one go or in pieces. For
    // each piece it pushes the events that fall inside, copies the input to where the output goes
    // and lets the driver work on that memory in place.
    void run_block(const clap_process& p) {
        const clap_audio_buffer* in =
            p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? p.audio_inputs : nullptr;
        const clap_audio_buffer* out =
            p.audio_outputs_count > 0 && p.audio_outputs != nullptr ? p.audio_outputs : nullptr;
        // Null stands for a channel that the host did not supply. Only 32-bit buffers are looked
        // at, so a port with nothing but doubles counts as having no channels.
        auto in_channel = [in](uint32_t c) -> const float* {
            return in != nullptr && in->data32 != nullptr && c < in->channel_count ? in->data32[c]
                                                                                   : nullptr;
        };
        auto out_channel = [out](uint32_t c) -> float* {
            return out != nullptr && out->data32 != nullptr && c < out->channel_count
                       ? out->data32[c]
                       : nullptr;
        };

        const auto layouts = binding_->layouts();
        // Read once, so the channel count stays the same for all pieces of the block.
        const uint32_t index = layout_.load(std::memory_order_acquire);
        // An index outside the layouts gives 0 channels; the driver still runs and receives its
        // events.
        const uint32_t channels =
            index < layouts.size() ? std::min(layouts[index].output_channels, MAX_CHANNELS) : 0;
        bool needs_scratch = false;
        // One missing channel is enough to cut the whole block into pieces, since all channels
        // must advance together.
        for (uint32_t c = 0; c < channels; ++c) {
            needs_scratch = needs_scratch || out_channel(c) == nullptr;
        }
        const uint32_t frames = p.frames_count;
        // Scratch holds scratch_frames_ per channel; only then may a block need several pieces.
        const uint32_t chunk = needs_scratch ? scratch_frames_ : std::max<uint32_t>(frames, 1);
        const uint32_t event_count = event_count_of(p.in_events);
        // The host's own channel count, which may exceed that of the layout; the surplus is served
        // at the end of each piece.
        const uint32_t out_channels =
            out != nullptr && out->data32 != nullptr ? out->channel_count : 0;

        uint32_t pos = 0;
        // The body runs at least once, so a block of 0 frames still delivers its events and calls
        // the driver with n = 0.
        do {
            // Taking the smaller of chunk and the frames left before adding keeps the sum from
            // passing frames or overflowing. With 20000 frames and pieces of 8192, the ends are
            // 8192, 16384 and 20000, and last holds for the third.
            const uint32_t end = std::min(frames, pos + std::min(chunk, frames - pos));
            const bool last = end >= frames;
            // The full list is walked again for each piece, and the time test below lets an event
            // through in exactly one of them. This keeps no position between pieces, at the price
            // of translating events repeatedly in a split block.
            for (uint32_t i = 0; i < event_count; ++i) {
                ParamEvent event;
                const clap_event_header* h = p.in_events->get(p.in_events, i);
                // Must come before h->time is read, because translate is also what rejects a null
                // header.
                if (!translate(h, event)) {
                    continue;
                }
                // Events past the block act at its last sample.
                const uint32_t t = frames > 0 ? std::min(h->time, frames - 1) : 0;
                // In a split block an event at time 9000 is skipped in the piece 0 to 8192 and
                // taken in the next one. The exception for the last piece matters in an empty
                // block, where t and end are both 0 and the event would otherwise be lost.
                if (t < pos || (t >= end && !last)) {
                    continue;
                }
                // Offsets count from the start of the piece: 9000 - 8192 = 808.
                event.sample_offset = t - pos;
                binding_->driver().push_event(event);
            }

            const uint32_t n = end - pos;
            std::array<float*, MAX_CHANNELS> work{};
            for (uint32_t c = 0; c < channels; ++c) {
                // Host memory is addressed from the block's start, hence the added pos. Scratch is
                // reused from its beginning for each piece, as its contents are not needed
                // afterwards.
                float* dst = out_channel(c);
                dst =
                    dst != nullptr ? dst + pos : scratch_.data() + std::size_t{c} * scratch_frames_;
                const float* src = in_channel(c);
                // The driver reads its input from the output memory, so the input has to be there
                // first. An output channel without an input partner starts from silence, as with a
                // mono input and a stereo layout.
                move_or_clear(dst, src != nullptr ? src + pos : nullptr, n);
                work[c] = dst;
            }
            // Comes after the events of this piece have been pushed, so that they act within it.
            binding_->driver().process(work.data(), channels, n);

            // Output channels beyond the layout pass their input through, or stay silent.
            for (uint32_t c = channels; c < out_channels; ++c) {
                // Without this, the host would find whatever its buffer held before in these
                // channels.
                if (float* dst = out_channel(c)) {
                    const float* src = in_channel(c);
                    move_or_clear(dst + pos, src != nullptr ? src + pos : nullptr, n);
                }
            }
            pos = end;
        } while (pos < frames);

        // A set bit tells the host that a channel holds one constant value. Bits left over from
        // earlier could make it ignore the fresh samples, so the mask is cleared.
        if (out != nullptr && p.audio_outputs != nullptr) {
            p.audio_outputs[0].constant_mask = 0;
        }
    }

    // A list with a missing function counts as empty, so the loops over events never reach its
    // get.
    static uint32_t event_count_of(const clap_input_events* list) {
        return list != nullptr && list->size != nullptr && list->get != nullptr ? list->size(list)
                                                                                : 0;
    }

    // src equals dst when the host processes in place, and nothing needs to move. Buffers that
    // overlap in part are covered by memmove, where memcpy would be undefined. A null src means
    // silence.
    static void move_or_clear(float* dst, const float* src, uint32_t n) {
        if (src == dst || n == 0) {
            return;
        }
        if (src != nullptr) {
            std::memmove(dst, src, std::size_t{n} * sizeof(float));
        } else {
            std::fill_n(dst, n, 0.0f);
        }
    }

    // Hands queued editor edits to the host, oldest first; what the host cannot take stays for
    // the next call. The values are already set; the driver starts their glides itself.
    void send_edits(const clap_output_events* out) {
        // Without an output list the edits stay queued and wait for a later block or flush.
        if (out == nullptr || out->try_push == nullptr) {
            return;
        }
        // An edit is looked at first and popped only after the host has taken it, so a full output
        // list loses nothing and the order is kept.
        while (const EditEvent* e = edits_.front()) {
            bool pushed = false;
            if (e->kind == EditEvent::Kind::value) {
                // The empty braces zero the fields that are not set below, such as the event's
                // cookie.
                clap_event_param_value v{};
                v.header = {sizeof(v), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                            CLAP_EVENT_IS_LIVE};
                v.param_id = e->id;
                // -1 in these four fields is CLAP's wildcard: the change concerns the parameter as
                // a whole, not a single note, port, channel or key.
                v.note_id = -1;
                v.port_index = -1;
                v.channel = -1;
                v.key = -1;
                v.value = e->value;
                pushed = out->try_push(out, &v.header);
            } else {
                clap_event_param_gesture g{};
                // Begin and end travel through the same queue as the values, so the host receives
                // them around the values of the same gesture.
                const uint16_t type = e->kind == EditEvent::Kind::begin
                                          ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                          : CLAP_EVENT_PARAM_GESTURE_END;
                g.header = {sizeof(g), 0, CLAP_CORE_EVENT_SPACE_ID, type, CLAP_EVENT_IS_LIVE};
                g.param_id = e->id;
                pushed = out->try_push(out, &g.header);
            }
            // Stops at the first refusal. Trying the next edit instead could put a later value
            // ahead of this one.
            if (!pushed) {
                return;
            }
            edits_.pop();
        }
    }

    // ---- HostLink ------------------------------------------------------------------------

    void queue_edit(const EditEvent& event) {
        // Queued before the flush is requested, so the edit is already there when the host
        // answers.
        edits_.push(event);
        // While processing runs the next block carries the edit; otherwise the host must be
        // asked to flush.
        if (!binding_->driver().processing() && host_params_ != nullptr &&
            host_params_->request_flush != nullptr) {
            host_params_->request_flush(host_);
        }
    }

    // Null for an id outside the listing. The three edit functions use it to drop such edits
    // before they reach the queue.
    const ParamEntry* edited(uint32_t id) const { return binding_->listing().find(id); }

    void begin_edit(uint32_t id) override {
        if (edited(id) != nullptr) {
            queue_edit({EditEvent::Kind::begin, id, 0.0});
        }
    }
    // Changes the parameter at once and then reports the change to the host, so the plug-in does
    // not wait for the host to send the value back. NaN and infinities are dropped before they can
    // reach the parameter.
    void set_normalized(uint32_t id, double normalized) override {
        const ParamEntry* entry = edited(id);
        if (entry == nullptr || !std::isfinite(normalized)) {
            return;
        }
        entry->param->set_normalized(static_cast<float>(normalized));
        // The host hears the value the parameter took (clamped, snapped to its step).
        const double value =
            clap_of_normalized(*entry->param, entry->param->unmodulated_normalized());
        // The value was read without modulation. Otherwise a modulation that happens to be active
        // would be recorded by the host as part of the user's setting.
        queue_edit({EditEvent::Kind::value, id, value});
    }
    void end_edit(uint32_t id) override {
        if (edited(id) != nullptr) {
            queue_edit({EditEvent::Kind::end, id, 0.0});
        }
    }

    // Passes the editor's wish for a new size on. False means that the host has no such function
    // or has refused, and the editor has to keep its size.
    bool request_resize(uint32_t width, uint32_t height) override {
        return host_gui_ != nullptr && host_gui_->request_resize != nullptr &&
               host_gui_->request_resize(host_, width, height);
    }

    void request_main_thread() override {
        if (host_->request_callback != nullptr) {
            host_->request_callback(host_);
        }
    }

    // ---- clap.params ---------------------------------------------------------------------

    static uint32_t params_count(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        return w != nullptr ? static_cast<uint32_t>(w->binding_->listing().size()) : 0;
    }
    static bool params_get_info(const clap_plugin* plugin, uint32_t index, clap_param_info* info) {
        Wrapper* w = self(plugin);
        if (w == nullptr || info == nullptr) {
            return false;
        }
        // An index outside the listing comes back as an empty optional, so there is no separate
        // range check here.
        const std::optional<ClapParamInfo> answer =
            pv::clap_param_info(w->binding_->listing(), index);
        if (!answer) {
            return false;
        }
        *info = {};
        // The record was zeroed just above, so unused bytes of the name arrays do not carry old
        // memory to the host.
        info->id = answer->id;
        info->flags = answer->flags;
        // No cookie is offered, as driver_event looks parameters up by id and does not read the
        // cookie of an event.
        info->cookie = nullptr;
        copy_text(answer->name, info->name, sizeof(info->name));
        copy_text(answer->module, info->module, sizeof(info->module));
        info->min_value = answer->min_value;
        info->max_value = answer->max_value;
        info->default_value = answer->default_value;
        return true;
    }
    // The output is written only on success; for an unknown id the host's variable keeps what it
    // held.
    static bool params_get_value(const clap_plugin* plugin, clap_id id, double* value) {
        Wrapper* w = self(plugin);
        if (w == nullptr || value == nullptr) {
            return false;
        }
        const std::optional<double> answer = pv::clap_param_value(w->binding_->listing(), id);
        if (!answer) {
            return false;
        }
        *value = *answer;
        return true;
    }
    static bool params_value_to_text(const clap_plugin* plugin, clap_id id, double value,
                                     char* display, uint32_t size) {
        Wrapper* w = self(plugin);
        return w != nullptr &&
               pv::clap_value_to_text(w->binding_->listing(), id, value, display, size);
    }
    // Text that cannot be read as a value gives false and leaves *value untouched.
    static bool params_text_to_value(const clap_plugin* plugin, clap_id id, const char* display,
                                     double* value) {
        Wrapper* w = self(plugin);
        if (w == nullptr || display == nullptr || value == nullptr) {
            return false;
        }
        const std::optional<double> answer =
            pv::clap_text_to_value(w->binding_->listing(), id, display);
        if (!answer) {
            return false;
        }
        *value = *answer;
        return true;
    }
    // Stands in for process while no blocks run. CLAP does not let a host call both at the same
    // time, so the edit queue still has one reader.
    static void params_flush(const clap_plugin* plugin, const clap_input_events* in,
                             const clap_output_events* out) {
        Wrapper* w = self(plugin);
        if (w == nullptr) {
            return;
        }
        w->send_edits(out);
        const uint32_t count = event_count_of(in);
        for (uint32_t i = 0; i < count; ++i) {
            ParamEvent event;
            // The event's time is not used: there is no block to place it in, so the offset stays
            // at the 0 that driver_event sets.
            if (w->translate(in->get(in, i), event)) {
                w->binding_->driver().push_event(event);
            }
        }
        // Also starts the glides of the editor's edits just sent.
        w->binding_->driver().flush_events();
    }

    // ---- audio ports ---------------------------------------------------------------------

    static uint32_t ports_count(const clap_plugin* plugin, bool) {
        return self(plugin) != nullptr ? 1 : 0;
    }
    static bool ports_get(const clap_plugin* plugin, uint32_t index, bool is_input,
                          clap_audio_port_info* info) {
        Wrapper* w = self(plugin);
        if (w == nullptr || info == nullptr || index != 0) {
            return false;
        }
        const auto layouts = w->binding_->layouts();
        // The answer follows the layout chosen last through configs_select, so a host has to ask
        // again after selecting another.
        const uint32_t current = w->layout_.load(std::memory_order_acquire);
        if (current >= layouts.size()) {
            return false;
        }
        const PortLayout& layout = layouts[current];
        const PortNames names = w->binding_->port_names();
        const uint32_t channels = is_input ? layout.input_channels : layout.output_channels;
        *info = {};
        info->id = is_input ? INPUT_PORT_ID : OUTPUT_PORT_ID;
        copy_text(is_input ? names.input : names.output, info->name, sizeof(info->name));
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        // Taken from the layout uncut, while run_block limits its output channels to MAX_CHANNELS.
        info->channel_count = channels;
        info->port_type = port_type_of(channels);
        // Lets the host pass the same memory for input and output, which move_or_clear handles by
        // leaving the samples where they are.
        info->in_place_pair = is_input ? OUTPUT_PORT_ID : INPUT_PORT_ID;
        return true;
    }

    // Each layout of the binding is one configuration.
    static uint32_t configs_count(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        return w != nullptr ? static_cast<uint32_t>(w->binding_->layouts().size()) : 0;
    }
    static bool configs_get(const clap_plugin* plugin, uint32_t index,
                            clap_audio_ports_config* config) {
        Wrapper* w = self(plugin);
        if (w == nullptr || config == nullptr) {
            return false;
        }
        const auto layouts = w->binding_->layouts();
        if (index >= layouts.size()) {
            return false;
        }
        const PortLayout& layout = layouts[index];
        *config = {};
        // The position serves as the id. configs_select depends on this, because it stores the id
        // directly as the layout index.
        config->id = index;
        copy_text(layout.name, config->name, sizeof(config->name));
        // Has to agree with ports_count, which reports one port for each direction.
        config->input_port_count = 1;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = layout.input_channels;
        config->main_input_port_type = port_type_of(layout.input_channels);
        config->has_main_output = true;
        config->main_output_channel_count = layout.output_channels;
        config->main_output_port_type = port_type_of(layout.output_channels);
        return true;
    }
    static bool configs_select(const clap_plugin* plugin, clap_id id) {
        Wrapper* w = self(plugin);
        // The range test keeps layout_ within the layouts; ids are unsigned, so there is no lower
        // bound to check.
        if (w == nullptr || id >= w->binding_->layouts().size()) {
            return false;
        }
        // The release store pairs with the acquire loads in run_block and ports_get. The new
        // layout counts from the next block on.
        w->layout_.store(id, std::memory_order_release);
        return true;
    }

    // ---- fixed answers -------------------------------------------------------------------

    static uint32_t latency_get(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        return w != nullptr ? w->binding_->latency() : 0;
    }
    static uint32_t tail_get(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        return w != nullptr ? w->binding_->tail() : 0;
    }
    // The extension is answered, but with no pages; remote_get has nothing to deliver for an
    // index.
    static uint32_t remote_count(const clap_plugin*) { return 0; }
    static bool remote_get(const clap_plugin*, uint32_t, clap_remote_controls_page*) {
        return false;
    }
    // False tells the host that it may render faster or slower than realtime.
    static bool render_hard_realtime(const clap_plugin*) { return false; }
    static bool render_set(const clap_plugin* plugin, clap_plugin_render_mode mode) {
        Wrapper* w = self(plugin);
        if (w == nullptr) {
            return false;
        }
        // Takes effect in the AudioSettings of the next activation.
        w->render_mode_ =
            mode == CLAP_RENDER_OFFLINE ? ProcessMode::offline : ProcessMode::realtime;
        return true;
    }

    // ---- clap.state ----------------------------------------------------------------------

    static bool state_save(const clap_plugin* plugin, const clap_ostream* stream) {
        Wrapper* w = self(plugin);
        if (w == nullptr || stream == nullptr || stream->write == nullptr) {
            return false;
        }
        // The document is complete before the first byte is written, so a failed save leaves the
        // host's stream empty.
        const std::optional<std::string> document = w->binding_->save_state();
        if (!document) {
            return false;
        }
        // The length goes in front of the document, which lets state_load know how much to read
        // without depending on the end of the stream. The lambda only adds the stream argument
        // that CLAP's write expects.
        return write_length_prefixed(*document, [stream](const void* data, uint64_t size) {
            return stream->write(stream, data, size);
        });
    }

    // The bytes are read in full before the binding sees them, so a stream that breaks off does
    // not cause a partial load.
    static bool state_load(const clap_plugin* plugin, const clap_istream* stream) {
        Wrapper* w = self(plugin);
        if (w == nullptr || stream == nullptr || stream->read == nullptr) {
            return false;
        }
        const std::optional<std::string> bytes = read_length_prefixed(
            [stream](void* data, uint64_t size) { return stream->read(stream, data, size); });
        // A failed read leaves bytes empty, and the short circuit then skips load_state.
        return bytes && w->binding_->load_state(*bytes);
    }

    // ---- editor embedding ----------------------------------------------------------------

    static EditorEmbedding* editor_of(const clap_plugin* plugin) {
        Wrapper* w = self(plugin);
        return w != nullptr ? w->binding_->editor() : nullptr;
    }
    // The one embedding offered: an X11 child window, never floating.
    static bool embeddable(const char* api, bool is_floating) {
        // Going through string_view compares the text; comparing the two pointers would fail for a
        // host that has its own copy of "x11".
        return api != nullptr && std::string_view(api) == CLAP_WINDOW_API_X11 && !is_floating;
    }
    static bool gui_is_api_supported(const clap_plugin* plugin, const char* api, bool floating) {
        return editor_of(plugin) != nullptr && embeddable(api, floating);
    }
    static bool gui_get_preferred_api(const clap_plugin* plugin, const char** api,
                                      bool* is_floating) {
        if (editor_of(plugin) == nullptr || api == nullptr || is_floating == nullptr) {
            return false;
        }
        *api = CLAP_WINDOW_API_X11;
        *is_floating = false;
        return true;
    }
    // Opens nothing yet, because the parent window is not known before gui_set_parent. It only
    // confirms that the request can be met and that no editor is open already.
    static bool gui_create(const clap_plugin* plugin, const char* api, bool is_floating) {
        EditorEmbedding* e = editor_of(plugin);
        return e != nullptr && embeddable(api, is_floating) && !e->is_open();
    }
    // Closes the window but leaves the editor object with the binding, so gui_create can succeed
    // again later.
    static void gui_destroy(const clap_plugin* plugin) {
        if (EditorEmbedding* e = editor_of(plugin)) {
            e->close();
        }
    }
    static bool gui_set_scale(const clap_plugin* plugin, double scale) {
        EditorEmbedding* e = editor_of(plugin);
        return e != nullptr && e->set_scale(scale);
    }
    static bool gui_get_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
        EditorEmbedding* e = editor_of(plugin);
        if (e == nullptr || width == nullptr || height == nullptr) {
            return false;
        }
        const WindowSize size = e->host_size();
        *width = size.width;
        *height = size.height;
        return true;
    }
    // The host does not resize the editor; the editor asks for sizes itself.
    static bool gui_can_resize(const clap_plugin*) { return false; }
    static bool gui_get_resize_hints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
    static bool gui_adjust_size(const clap_plugin*, uint32_t*, uint32_t*) { return false; }
    // Accepts the size that the editor already has and refuses others. At 800 by 600, a call with
    // 800 by 600 gives true and one with 801 by 600 gives false.
    static bool gui_set_size(const clap_plugin* plugin, uint32_t width, uint32_t height) {
        EditorEmbedding* e = editor_of(plugin);
        return e != nullptr && e->host_size() == WindowSize{width, height};
    }
    // This is where the window opens. A non-null editor also proves that w is not null, so the
    // later use of w needs no test of its own.
    static bool gui_set_parent(const clap_plugin* plugin, const clap_window* window) {
        Wrapper* w = self(plugin);
        EditorEmbedding* e = editor_of(plugin);
        if (e == nullptr || window == nullptr || !embeddable(window->api, false)) {
            return false;
        }
        // Reading x11 is valid because embeddable has just matched the window's api. If the host
        // offers no timers, a null loop goes in and the editor brings its own. w is passed as the
        // HostLink that carries its edits.
        return e->open(window->x11, w->run_loop_.usable() ? &w->run_loop_ : nullptr, w);
    }
    // Refused, since floating windows are not offered. The editor's visible life runs from
    // gui_set_parent to gui_destroy, with no separate show or hide.
    static bool gui_set_transient(const clap_plugin*, const clap_window*) { return false; }
    static void gui_suggest_title(const clap_plugin*, const char*) {}
    static bool gui_show(const clap_plugin*) { return false; }
    static bool gui_hide(const clap_plugin*) { return false; }

    // Reaches the callback that the editor registered through run_loop_; an id no longer
    // registered is ignored there.
    static void timer_on_timer(const clap_plugin* plugin, clap_id id) {
        if (Wrapper* w = self(plugin)) {
            w->run_loop_.on_timer(id);
        }
    }
    // The flags are dropped, so the callback learns that the descriptor needs attention but not
    // whether it was data or an error.
    static void fd_on_fd(const clap_plugin* plugin, int fd, clap_posix_fd_flags) {
        if (Wrapper* w = self(plugin)) {
            w->run_loop_.on_fd(fd);
        }
    }

    // ---- extension table -----------------------------------------------------------------

    static const void* get_extension(const clap_plugin* plugin, const char* id) {
        if (self(plugin) == nullptr || id == nullptr) {
            return nullptr;
        }
        // Static, because the host keeps the returned pointers after the call. The tables are
        // shared by all instances, which works as the functions get their instance from the plugin
        // argument. Entries are matched by position, so their order has to follow the records in
        // ext.h.
        static const clap_plugin_params params = {params_count,         params_get_info,
                                                  params_get_value,     params_value_to_text,
                                                  params_text_to_value, params_flush};
        static const clap_plugin_audio_ports ports = {ports_count, ports_get};
        static const clap_plugin_audio_ports_config configs = {configs_count, configs_get,
                                                               configs_select};
        static const clap_plugin_latency latency = {latency_get};
        static const clap_plugin_tail tail = {tail_get};
        static const clap_plugin_remote_controls remote = {remote_count, remote_get};
        static const clap_plugin_render render = {render_hard_realtime, render_set};
        static const clap_plugin_state state = {state_save, state_load};

        static const clap_plugin_gui gui = {gui_is_api_supported,
                                            gui_get_preferred_api,
                                            gui_create,
                                            gui_destroy,
                                            gui_set_scale,
                                            gui_get_size,
                                            gui_can_resize,
                                            gui_get_resize_hints,
                                            gui_adjust_size,
                                            gui_set_size,
                                            gui_set_parent,
                                            gui_set_transient,
                                            gui_suggest_title,
                                            gui_show,
                                            gui_hide};
        static const clap_plugin_timer_support timer = {timer_on_timer};
        static const clap_plugin_posix_fd_support fd = {fd_on_fd};

        const std::string_view name = id;
        // These three make sense with an editor only: the timer and descriptor callbacks serve its
        // window. Without one the host is told that they do not exist.
        if (editor_of(plugin) != nullptr) {
            if (name == CLAP_EXT_GUI) {
                return &gui;
            }
            if (name == CLAP_EXT_TIMER_SUPPORT) {
                return &timer;
            }
            if (name == CLAP_EXT_POSIX_FD_SUPPORT) {
                return &fd;
            }
        }
        if (name == CLAP_EXT_PARAMS) {
            return &params;
        }
        if (name == CLAP_EXT_AUDIO_PORTS) {
            return &ports;
        }
        if (name == CLAP_EXT_AUDIO_PORTS_CONFIG) {
            return &configs;
        }
        if (name == CLAP_EXT_LATENCY) {
            return &latency;
        }
        if (name == CLAP_EXT_TAIL) {
            return &tail;
        }
        // Matches the current id alone; the draft id falls through to null.
        if (name == CLAP_EXT_REMOTE_CONTROLS) {
            return &remote;
        }
        if (name == CLAP_EXT_RENDER) {
            return &render;
        }
        if (name == CLAP_EXT_STATE) {
            return &state;
        }
        // Null is CLAP's answer for an extension that is not offered, so a host can ask for ids
        // unknown here.
        return nullptr;
    }

    // The record handed to the host. It lives inside the wrapper, so the two share one lifetime.
    clap_plugin plugin_{};
    // Not owned; the host has to keep it alive until destroy has returned.
    const clap_host* host_;
    // Members are destroyed in reverse order, so run_loop_ and edits_ are gone before the binding
    // and its editor. destroy therefore closes the window before the delete.
    std::unique_ptr<PluginBinding> binding_;
    // Null until init has asked the host, and null afterwards if the host lacks the extension.
    const clap_host_params* host_params_ = nullptr;
    const clap_host_gui* host_gui_ = nullptr;

    // Main thread: activation state and the render mode for the next activation.
    bool active_ = false;
    // Read by activate alone, so a change during an active period waits for the next activation.
    ProcessMode render_mode_ = ProcessMode::realtime;

    // Audio thread (sized on the main thread while deactivated): stand-ins for output channels
    // that the host's buffer lacks.
    std::vector<float> scratch_;
    // Frames per channel in scratch_ and the distance between two channels: with 512, channel 1
    // starts at element 512.
    uint32_t scratch_frames_ = 1;

    // Main thread: the host's timers and descriptors for an open editor window.
    HostRunLoop run_loop_;
    // Editor thread -> process / flush.
    EditQueue<1024> edits_;
    // Main thread writes (select, while deactivated); the audio thread reads it once per block.
    std::atomic<uint32_t> layout_{0};
};

} // namespace

// Takes ownership of the binding, also on failure, when it is freed on return. The descriptor is
// kept as a pointer and not copied, so it must outlive the instance.
const clap_plugin* create_plugin_instance(const clap_host* host,
                                          const clap_plugin_descriptor* descriptor,
                                          std::unique_ptr<PluginBinding> binding) {
    if (host == nullptr || binding == nullptr) {
        return nullptr;
    }
    // The bare pointer has no owner on this side; the host ends its life by calling destroy on the
    // returned record.
    auto* wrapper = new Wrapper(host, descriptor, std::move(binding));
    return wrapper->record();
}

} // namespace pv::clap
