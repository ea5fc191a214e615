#include "tools/clap_host/host.h"

#include "tools/plugin_dlopen.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace pv::clap_host {

// ---- Library ------------------------------------------------------------------------------

std::unique_ptr<Library> Library::open(const std::string& path, std::string& error) {
    void* handle = dlopen(path.c_str(), tools::PLUGIN_DLOPEN_FLAGS);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "dlopen failed";
        return nullptr;
    }
    auto* entry = static_cast<const abi::clap_plugin_entry*>(dlsym(handle, "clap_entry"));
    if (entry == nullptr) {
        error = "no clap_entry symbol";
        dlclose(handle);
        return nullptr;
    }
    if (!abi::clap_version_is_compatible(entry->clap_version) || entry->init == nullptr ||
        !entry->init(path.c_str())) {
        error = "clap_entry init refused";
        dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<Library>(new Library(handle, entry));
}

// deinit is code inside the library, so it has to run before dlclose can unmap it.
Library::~Library() {
    if (entry_->deinit != nullptr) {
        entry_->deinit();
    }
    dlclose(handle_);
}

// Null is a possible answer here and is passed on; Instance checks for it before creating
// anything.
const abi::clap_plugin_factory* Library::factory() const {
    return static_cast<const abi::clap_plugin_factory*>(
        entry_->get_factory(abi::CLAP_PLUGIN_FACTORY_ID));
}

// ---- Host ---------------------------------------------------------------------------------

Host::Host() : main_thread_(std::this_thread::get_id()) {
    // The thread that constructs the Host was just stored as the main thread, so a test must build
    // the Host on the thread that will make the main-thread calls.
    host_.clap_version = abi::CLAP_VERSION_IMPLEMENTED;
    // The way back from the C record to this object, read by self() in every callback that needs
    // state. Copying is deleted for the class because a copied record would still point at the
    // first Host.
    host_.host_data = this;
    host_.name = "pv clap host";
    host_.vendor = "Palvorin tools";
    host_.url = "";
    host_.version = "1.0";
    host_.get_extension = &Host::get_extension;
    // The request callbacks only count. Nothing is restarted, processed or called back in answer,
    // so a test that wants the effect must carry it out itself. The counters are atomic because
    // CLAP allows these requests from any thread.
    host_.request_restart = [](const abi::clap_host* h) { ++self(h).restart_requests; };
    host_.request_process = [](const abi::clap_host* h) { ++self(h).process_requests; };
    host_.request_callback = [](const abi::clap_host* h) { ++self(h).callback_requests; };

    params_.rescan = [](const abi::clap_host*, abi::clap_param_rescan_flags) {};
    params_.clear = [](const abi::clap_host*, abi::clap_id, abi::clap_param_clear_flags) {};
    params_.request_flush = [](const abi::clap_host* h) { ++self(h).flush_requests; };

    log_.log = [](const abi::clap_host* h, abi::clap_log_severity severity, const char* msg) {
        Host& me = self(h);
        std::lock_guard lock(me.mutex_);
        // The text is copied into a std::string, so the plug-in may reuse its buffer after the
        // call. A null message is kept as an empty line and not dropped.
        me.log_lines_.push_back({severity, msg != nullptr ? msg : ""});
    };

    thread_check_.is_main_thread = [](const abi::clap_host* h) {
        return std::this_thread::get_id() == self(h).main_thread_;
    };
    thread_check_.is_audio_thread = [](const abi::clap_host* h) {
        // Until set_audio_thread is called the stored id is the default one, which equals no
        // running thread, so the answer is false everywhere.
        return std::this_thread::get_id() == self(h).audio_thread_.load();
    };

    gui_.resize_hints_changed = [](const abi::clap_host*) {};
    // Answers true after noting the size, but resizes no window; the test reads the size through
    // resize_requests().
    gui_.request_resize = [](const abi::clap_host* h, uint32_t width, uint32_t height) {
        Host& me = self(h);
        std::lock_guard lock(me.mutex_);
        me.resizes_.emplace_back(width, height);
        return true;
    };
    gui_.request_show = [](const abi::clap_host*) { return false; };
    gui_.request_hide = [](const abi::clap_host*) { return false; };
    gui_.closed = [](const abi::clap_host*, bool) {};

    state_.mark_dirty = [](const abi::clap_host* h) { ++self(h).dirty_marks; };

    timer_support_.register_timer = [](const abi::clap_host* h, uint32_t period, abi::clap_id* id) {
        Host& me = self(h);
        // Refused before the lock and the counter are touched, so a null id uses up no timer
        // number. Numbers start at 1 and only grow, so an unregistered id is not handed out again
        // by the counter's normal advance.
        if (id == nullptr) {
            return false;
        }
        std::lock_guard lock(me.mutex_);
        *id = me.next_timer_++;
        // The period is kept for timers() to report; run_loop_once fires the timer whatever its
        // period.
        me.timers_.emplace_back(*id, period);
        return true;
    };
    timer_support_.unregister_timer = [](const abi::clap_host* h, abi::clap_id id) {
        Host& me = self(h);
        std::lock_guard lock(me.mutex_);
        // True only if the id was registered, so unregistering the same timer twice answers false
        // the second time.
        return std::erase_if(me.timers_, [id](const auto& t) { return t.first == id; }) > 0;
    };
    fd_support_.register_fd = [](const abi::clap_host* h, int fd, abi::clap_posix_fd_flags) {
        Host& me = self(h);
        std::lock_guard lock(me.mutex_);
        // A descriptor is listed at most once, so one turn of the loop reports it once and one
        // unregister call removes it completely.
        if (std::find(me.fds_.begin(), me.fds_.end(), fd) != me.fds_.end()) {
            return false;
        }
        me.fds_.push_back(fd);
        return true;
    };
    fd_support_.modify_fd = [](const abi::clap_host* h, int fd, abi::clap_posix_fd_flags) {
        Host& me = self(h);
        std::lock_guard lock(me.mutex_);
        // The flags are not stored, so modifying only confirms that the descriptor is registered.
        // run_loop_once reports readiness for reading in every case.
        return std::find(me.fds_.begin(), me.fds_.end(), fd) != me.fds_.end();
    };
    fd_support_.unregister_fd = [](const abi::clap_host* h, int fd) {
        Host& me = self(h);
        std::lock_guard lock(me.mutex_);
        return std::erase(me.fds_, fd) > 0;
    };
}

// Returns a copy made under the lock, as the other record getters do, so the caller can walk it
// while the plug-in adds or removes entries.
std::vector<std::pair<abi::clap_id, uint32_t>> Host::timers() const {
    std::lock_guard lock(mutex_);
    return timers_;
}

std::vector<int> Host::fds() const {
    std::lock_guard lock(mutex_);
    return fds_;
}

// Descriptors go first, and the timer list is copied only after their callbacks, so a timer
// registered by on_fd already fires in this same turn. No lock is held during a callback: the
// mutex is not recursive, and a plug-in that registers or unregisters from inside one would
// otherwise deadlock. Without the matching extension the entries are skipped.
void Host::run_loop_once(const abi::clap_plugin* plugin) {
    const auto* timer = static_cast<const abi::clap_plugin_timer_support*>(
        plugin->get_extension(plugin, abi::CLAP_EXT_TIMER_SUPPORT));
    const auto* fd = static_cast<const abi::clap_plugin_posix_fd_support*>(
        plugin->get_extension(plugin, abi::CLAP_EXT_POSIX_FD_SUPPORT));
    // Copies: a callback may register or unregister.
    for (const int f : fds()) {
        if (fd != nullptr) {
            fd->on_fd(plugin, f, abi::CLAP_POSIX_FD_READ);
        }
    }
    for (const auto& [id, period] : timers()) {
        if (timer != nullptr) {
            timer->on_timer(plugin, id);
        }
    }
}

Host& Host::self(const abi::clap_host* host) {
    return *static_cast<Host*>(host->host_data);
}

// The offer flags are read on each call, so a test must switch one off before the plug-in asks; a
// pointer already handed out keeps working. The pointers lead into the Host itself.
const void* Host::get_extension(const abi::clap_host* host, const char* id) {
    if (host == nullptr || id == nullptr) {
        return nullptr;
    }
    Host& me = self(host);
    // The view makes the comparisons below go by the characters; comparing the two const char
    // pointers would compare addresses.
    const std::string_view name = id;
    if (name == abi::CLAP_EXT_PARAMS && me.offer_params) {
        return &me.params_;
    }
    if (name == abi::CLAP_EXT_LOG && me.offer_log) {
        return &me.log_;
    }
    if (name == abi::CLAP_EXT_THREAD_CHECK && me.offer_thread_check) {
        return &me.thread_check_;
    }
    if (name == abi::CLAP_EXT_GUI && me.offer_gui) {
        return &me.gui_;
    }
    if (name == abi::CLAP_EXT_STATE && me.offer_state) {
        return &me.state_;
    }
    if (name == abi::CLAP_EXT_TIMER_SUPPORT && me.offer_timer_support) {
        return &me.timer_support_;
    }
    if (name == abi::CLAP_EXT_POSIX_FD_SUPPORT && me.offer_fd_support) {
        return &me.fd_support_;
    }
    return nullptr;
}

std::vector<std::pair<uint32_t, uint32_t>> Host::resize_requests() const {
    std::lock_guard lock(mutex_);
    return resizes_;
}

std::vector<LogLine> Host::log_lines() const {
    std::lock_guard lock(mutex_);
    return log_lines_;
}

// ---- Event lists --------------------------------------------------------------------------

InputEvents::InputEvents() {
    // ctx holds this object's address, so the list must stay where it was built while a plug-in
    // uses it.
    list_.ctx = this;
    list_.size = &InputEvents::size;
    list_.get = &InputEvents::get;
}

// Stores the event in whole 64-bit words, which gives the alignment that its double fields need.
// The size is rounded up: 13 bytes take (13 + 7) / 8 = 2 words, 16 bytes.
void InputEvents::insert(const void* event, uint32_t size) {
    std::vector<uint64_t> block((size + 7) / 8);
    std::memcpy(block.data(), event, size);
    const uint32_t time = static_cast<const abi::clap_event_header*>(event)->time;
    // After every event of the same time, so that events keep the order they were added in.
    auto at = std::find_if(events_.begin(), events_.end(), [&](const std::vector<uint64_t>& b) {
        // Stops at the first strictly later event. With times 0, 64, 64, 128 already held, a new
        // event at 64 goes in just before 128.
        return reinterpret_cast<const abi::clap_event_header*>(b.data())->time > time;
    });
    events_.insert(at, std::move(block));
}

void InputEvents::param_value(uint32_t time, abi::clap_id id, double value) {
    abi::clap_event_param_value e{};
    // The header size lets a reader step over event types it does not know, so it must be the size
    // of the full struct, not of the header.
    e.header = {sizeof(e), time, abi::CLAP_CORE_EVENT_SPACE_ID, abi::CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    // In CLAP, -1 in note, port, channel and key is the wildcard, so the value applies to the
    // parameter as a whole and not to a single voice.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    insert(&e, sizeof(e));
}

// Carries an offset to be applied on top of the parameter's value, in a separate event type, so
// the value itself is not replaced.
void InputEvents::param_mod(uint32_t time, abi::clap_id id, double amount) {
    abi::clap_event_param_mod e{};
    e.header = {sizeof(e), time, abi::CLAP_CORE_EVENT_SPACE_ID, abi::CLAP_EVENT_PARAM_MOD, 0};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.amount = amount;
    insert(&e, sizeof(e));
}

// The header must be the first member of a complete event whose size field covers it all, because
// that many bytes are read starting at the header.
void InputEvents::raw(const abi::clap_event_header& event) {
    insert(&event, event.size);
}

uint32_t InputEvents::size(const abi::clap_input_events* list) {
    return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->events_.size());
}

// An index past the end gives null. The pointer leads into the event's own block, which stays in
// place when further events are inserted, and is valid until clear() or the end of the list.
const abi::clap_event_header* InputEvents::get(const abi::clap_input_events* list, uint32_t index) {
    const auto& events = static_cast<const InputEvents*>(list->ctx)->events_;
    if (index >= events.size()) {
        return nullptr;
    }
    return reinterpret_cast<const abi::clap_event_header*>(events[index].data());
}

OutputEvents::OutputEvents() {
    list_.ctx = this;
    list_.try_push = &OutputEvents::try_push;
}

bool OutputEvents::try_push(const abi::clap_output_events* list, const abi::clap_event_header* e) {
    auto& me = *static_cast<OutputEvents*>(list->ctx);
    // With capacity 2 the third push is refused and not recorded; clear() makes room again.
    // Without a capacity the list grows freely.
    if (e == nullptr || (me.capacity && me.events_.size() >= *me.capacity)) {
        return false;
    }
    Event rec{e->type, e->time, e->flags, abi::CLAP_INVALID_ID, 0.0};
    // Type numbers have their known meaning only within the core space. Events of another space,
    // and core events without a case below, are still recorded, with the invalid id and value 0.
    if (e->space_id == abi::CLAP_CORE_EVENT_SPACE_ID) {
        switch (e->type) {
        case abi::CLAP_EVENT_PARAM_VALUE: {
            const auto* v = reinterpret_cast<const abi::clap_event_param_value*>(e);
            rec.param_id = v->param_id;
            rec.value = v->value;
            break;
        }
        case abi::CLAP_EVENT_PARAM_MOD: {
            const auto* m = reinterpret_cast<const abi::clap_event_param_mod*>(e);
            rec.param_id = m->param_id;
            rec.value = m->amount;
            break;
        }
        case abi::CLAP_EVENT_PARAM_GESTURE_BEGIN:
        case abi::CLAP_EVENT_PARAM_GESTURE_END:
            rec.param_id = reinterpret_cast<const abi::clap_event_param_gesture*>(e)->param_id;
            break;
        default:
            break;
        }
    }
    me.events_.push_back(rec);
    return true;
}

// ---- Streams ------------------------------------------------------------------------------

MemoryOStream::MemoryOStream(size_t chunk_size) : chunk(chunk_size) {
    stream_.ctx = this;
    stream_.write = &MemoryOStream::write;
}

int64_t MemoryOStream::write(const abi::clap_ostream* stream, const void* buffer, uint64_t size) {
    auto& me = *static_cast<MemoryOStream*>(stream->ctx);
    // Refused calls count too, so a test can see whether the plug-in keeps writing after an error.
    ++me.calls;
    if (me.fail_after && me.bytes.size() >= *me.fail_after) {
        return -1;
    }
    // A short write is a valid answer and the plug-in must call again with the rest. With chunk 4
    // and fail_after 10, large writes store 4, 4 and 2 bytes, and the next one gets -1.
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, me.chunk));
    if (me.fail_after) {
        // Cannot wrap below zero, since the check above has already returned once the limit was
        // reached.
        n = std::min(n, *me.fail_after - me.bytes.size());
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    me.bytes.insert(me.bytes.end(), p, p + n);
    return static_cast<int64_t>(n);
}

MemoryIStream::MemoryIStream(std::vector<uint8_t> data, size_t chunk_size)
    : bytes(std::move(data)), chunk(chunk_size) {
    stream_.ctx = this;
    stream_.read = &MemoryIStream::read;
}

int64_t MemoryIStream::read(const abi::clap_istream* stream, void* buffer, uint64_t size) {
    auto& me = *static_cast<MemoryIStream*>(stream->ctx);
    ++me.calls;
    // Notes what was asked for, not what is delivered, so a test can judge the plug-in's own read
    // size.
    me.largest_request = std::max<size_t>(me.largest_request, static_cast<size_t>(size));
    const size_t left = me.bytes.size() - me.position;
    // Ten bytes with chunk 4 arrive as 4, 4 and 2, then 0, which is CLAP's sign for the end of the
    // stream. position must not be set beyond the data, or the remainder above would wrap.
    const size_t n = static_cast<size_t>(std::min<uint64_t>({size, me.chunk, left}));
    std::memcpy(buffer, me.bytes.data() + me.position, n);
    me.position += n;
    return static_cast<int64_t>(n);
}

// ---- Instance -----------------------------------------------------------------------------

Instance::Instance(const Library& library, const Host& host, const char* plugin_id) {
    const abi::clap_plugin_factory* factory = library.factory();
    if (factory == nullptr) {
        return;
    }
    const abi::clap_plugin* p = factory->create_plugin(factory, host.clap(), plugin_id);
    if (p == nullptr) {
        return;
    }
    // CLAP wants an instance destroyed even when its init fails. plugin_ is set only after
    // success, so valid() means initialised and the destructor has nothing left to do for a failed
    // one.
    if (!p->init(p)) {
        p->destroy(p);
        return;
    }
    plugin_ = p;
}

// Winds down in the order CLAP demands: stop processing, deactivate, destroy. The two flags skip
// the steps that a test has already done or never reached.
Instance::~Instance() {
    if (plugin_ == nullptr) {
        return;
    }
    if (processing_) {
        plugin_->stop_processing(plugin_);
    }
    if (active_) {
        plugin_->deactivate(plugin_);
    }
    plugin_->destroy(plugin_);
}

// Null when the plug-in lacks the extension. The parameter helpers further down use the result
// directly, so they need a valid instance that offers it.
const abi::clap_plugin_params* Instance::params() const {
    return extension<abi::clap_plugin_params>(abi::CLAP_EXT_PARAMS);
}

const abi::clap_plugin_state* Instance::state() const {
    return extension<abi::clap_plugin_state>(abi::CLAP_EXT_STATE);
}

// Keeps the plug-in's own answer, so a refused activation is not followed by a deactivate in the
// destructor.
bool Instance::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    active_ = plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
    return active_;
}

void Instance::deactivate() {
    // A plug-in may not be deactivated while processing, so a test can call this directly from the
    // processing state.
    if (processing_) {
        stop_processing();
    }
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool Instance::start_processing() {
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void Instance::stop_processing() {
    plugin_->stop_processing(plugin_);
    processing_ = false;
}

// ---- Audio --------------------------------------------------------------------------------

AudioBuffers::AudioBuffers(uint32_t in_channels, uint32_t out_channels, uint32_t frames,
                           bool shared)
    : input(in_channels, std::vector<float>(frames, 0.0f)),
      output(shared ? 0 : out_channels, std::vector<float>(frames, 0.0f)), in_place(shared),
      frames_(frames) {}

int32_t AudioBuffers::process(const abi::clap_plugin* plugin, const InputEvents* in,
                              OutputEvents* out, int64_t steady_time) {
    std::vector<float*> in_ptrs;
    for (auto& c : input) {
        in_ptrs.push_back(c.data());
    }
    std::vector<float*> out_ptrs;
    if (in_place) {
        // The output port gets the very same pointers, so its channel count is that of the input
        // and the plug-in overwrites what was fed. Refill input before the next call if the
        // samples matter.
        out_ptrs = in_ptrs;
    } else {
        for (auto& c : output) {
            // Refilled on every call, so samples left from an earlier block cannot pass for fresh
            // output.
            std::fill(c.begin(), c.end(), UNTOUCHED);
            out_ptrs.push_back(c.data());
        }
    }
    abi::clap_audio_buffer in_buffer{in_ptrs.data(), nullptr, static_cast<uint32_t>(in_ptrs.size()),
                                     0, 0};
    abi::clap_audio_buffer out_buffer{out_ptrs.data(), nullptr,
                                      static_cast<uint32_t>(out_ptrs.size()), 0, 0};
    // Stand in when the caller passes no lists, because the plug-in must be given valid ones. They
    // are declared here so that they live until process returns.
    InputEvents none;
    OutputEvents sink;
    abi::clap_process p{};
    p.steady_time = steady_time;
    p.frames_count = frames_;
    p.transport = nullptr;
    // A port count of 0 gives both a null pointer and a zero count; any larger number still gives
    // exactly one port.
    p.audio_inputs = input_ports > 0 ? &in_buffer : nullptr;
    p.audio_outputs = output_ports > 0 ? &out_buffer : nullptr;
    p.audio_inputs_count = input_ports > 0 ? 1 : 0;
    p.audio_outputs_count = output_ports > 0 ? 1 : 0;
    p.in_events = in != nullptr ? in->clap() : none.clap();
    p.out_events = out != nullptr ? out->clap() : sink.clap();
    return plugin->process(plugin, &p);
}

// ---- Parameter helpers --------------------------------------------------------------------

std::optional<abi::clap_param_info> param_info(const Instance& instance, uint32_t index) {
    abi::clap_param_info info{};
    // The index is a position in the plug-in's list, from 0 to count - 1, and not the parameter's
    // id.
    if (!instance.params()->get_info(instance.plugin(), index, &info)) {
        return std::nullopt;
    }
    return info;
}

// Searches linearly, asking the plug-in again for each entry. An index whose info is refused is
// skipped, so the search goes on past it.
std::optional<abi::clap_param_info> param_info_by_id(const Instance& instance, abi::clap_id id) {
    const auto* params = instance.params();
    const uint32_t n = params->count(instance.plugin());
    for (uint32_t i = 0; i < n; ++i) {
        auto info = param_info(instance, i);
        if (info && info->id == id) {
            return info;
        }
    }
    return std::nullopt;
}

// Empty means that the plug-in refused the id, which keeps a failure apart from a real value of 0.
std::optional<double> param_value(const Instance& instance, abi::clap_id id) {
    double value = 0.0;
    if (!instance.params()->get_value(instance.plugin(), id, &value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> value_to_text(const Instance& instance, abi::clap_id id, double value,
                                         uint32_t buffer_size) {
    // One byte more than offered, holding a sentinel, to catch a write past the given size.
    std::vector<char> buffer(buffer_size + 1, '\x7f');
    if (!instance.params()->value_to_text(instance.plugin(), id, value, buffer.data(),
                                          buffer_size)) {
        return std::nullopt;
    }
    // With buffer_size 4 the plug-in may fill bytes 0 to 3, and byte 4 must still hold the
    // sentinel. The text "abc" with its terminator just fits.
    if (buffer[buffer_size] != '\x7f') {
        return std::string("<wrote past the buffer>");
    }
    // The search stays within the offered size. Both faults come back as readable text, so a
    // failed comparison in a test shows the cause, while an empty result means that the plug-in
    // refused.
    if (std::find(buffer.begin(), buffer.begin() + buffer_size, '\0') ==
        buffer.begin() + buffer_size) {
        return std::string("<not terminated>");
    }
    return std::string(buffer.data());
}

std::optional<double> text_to_value(const Instance& instance, abi::clap_id id,
                                    const std::string& text) {
    double value = 0.0;
    if (!instance.params()->text_to_value(instance.plugin(), id, text.c_str(), &value)) {
        return std::nullopt;
    }
    return value;
}

// Works modulo 2^32 through unsigned wraparound. For "ab" it gives 97 * 31 + 98 = 3105. Reading
// bytes as unsigned char keeps those from 0x80 up positive on platforms where char is signed, so
// the id is the same everywhere.
abi::clap_id string_id_hash(std::string_view id) {
    uint32_t h = 0;
    for (unsigned char c : id) {
        h = h * 31u + c;
    }
    return h & 0x7FFFFFFFu;
}

} // namespace pv::clap_host
