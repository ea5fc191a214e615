#pragma once
// A small CLAP host for tests and manual checks: it loads a built library with dlopen, creates
// plug-in instances on a host record of its own, and offers event lists, streams and block
// processing with separate or shared buffers. Single-threaded unless a test says otherwise.

#include "framework/clap/abi.h"
#include "framework/clap/ext.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pv::clap_host {

namespace abi = pv::clap;

// One loaded CLAP library: dlopen, the entry's init on open and its deinit before dlclose.
class Library {
public:
    // nullptr with `error` set when the file, the symbol or the entry's init fails.
    static std::unique_ptr<Library> open(const std::string& path, std::string& error);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const abi::clap_plugin_entry& entry() const { return *entry_; }
    // The plug-in factory, or nullptr when the library offers none.
    const abi::clap_plugin_factory* factory() const;

private:
    Library(void* handle, const abi::clap_plugin_entry* entry) : handle_(handle), entry_(entry) {}
    void* handle_;
    const abi::clap_plugin_entry* entry_;
};

struct LogLine {
    abi::clap_log_severity severity;
    std::string message;
};

// The host record handed to create_plugin, with the host extensions a plug-in may ask for.
// What the plug-in asks of it is recorded for the tests to look at.
class Host {
public:
    Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const abi::clap_host* clap() const { return &host_; }

    // Which host extensions get_extension answers; all on by default.
    bool offer_params = true;
    bool offer_log = true;
    bool offer_thread_check = true;
    bool offer_gui = true;
    bool offer_state = true;

    std::atomic<int> flush_requests{0};
    std::atomic<int> callback_requests{0};
    std::atomic<int> process_requests{0};
    std::atomic<int> restart_requests{0};
    std::atomic<int> dirty_marks{0};
    std::vector<std::pair<uint32_t, uint32_t>> resize_requests() const;
    std::vector<LogLine> log_lines() const;

    bool offer_timer_support = true;
    bool offer_fd_support = true;

    // The plug-in's timers and descriptors, as registered with this host's loop.
    std::vector<std::pair<abi::clap_id, uint32_t>> timers() const; // id, period
    std::vector<int> fds() const;
    // One turn of the loop: every registered timer fires once, every descriptor is reported
    // readable once, through the plug-in's timer-support and posix-fd-support extensions.
    void run_loop_once(const abi::clap_plugin* plugin);

    // The thread that the host treats as its audio thread (the process helpers set it).
    void set_audio_thread(std::thread::id id) { audio_thread_ = id; }

private:
    static const void* get_extension(const abi::clap_host* host, const char* id);
    static Host& self(const abi::clap_host* host);

    abi::clap_host host_{};
    abi::clap_host_params params_{};
    abi::clap_host_log log_{};
    abi::clap_host_thread_check thread_check_{};
    abi::clap_host_gui gui_{};
    abi::clap_host_state state_{};
    abi::clap_host_timer_support timer_support_{};
    abi::clap_host_posix_fd_support fd_support_{};
    std::thread::id main_thread_;
    std::atomic<std::thread::id> audio_thread_{};
    mutable std::mutex mutex_; // guards the two records below
    std::vector<std::pair<uint32_t, uint32_t>> resizes_;
    std::vector<LogLine> log_lines_;
    std::vector<std::pair<abi::clap_id, uint32_t>> timers_;
    std::vector<int> fds_;
    abi::clap_id next_timer_ = 1;
};

// A host-side list of input events, kept in time order.
class InputEvents {
public:
    InputEvents();
    void param_value(uint32_t time, abi::clap_id id, double value);
    void param_mod(uint32_t time, abi::clap_id id, double amount);
    // Any other event, copied as given (size from its header).
    void raw(const abi::clap_event_header& event);
    void clear() { events_.clear(); }
    const abi::clap_input_events* clap() const { return &list_; }

private:
    void insert(const void* event, uint32_t size);
    static uint32_t size(const abi::clap_input_events* list);
    static const abi::clap_event_header* get(const abi::clap_input_events* list, uint32_t index);

    abi::clap_input_events list_{};
    // Each event in its own 8-byte aligned block, in time order.
    std::vector<std::vector<uint64_t>> events_;
};

// A host-side output list that records what the plug-in pushes.
class OutputEvents {
public:
    struct Event {
        uint16_t type;
        uint32_t time;
        uint32_t flags;
        abi::clap_id param_id; // for parameter events
        double value;          // value or modulation amount
    };

    OutputEvents();
    const abi::clap_output_events* clap() const { return &list_; }
    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }
    // After this many pushes try_push answers false.
    std::optional<size_t> capacity;

private:
    static bool try_push(const abi::clap_output_events* list, const abi::clap_event_header* e);
    abi::clap_output_events list_{};
    std::vector<Event> events_;
};

// Byte streams that move at most `chunk` bytes per call, as some hosts do.
class MemoryOStream {
public:
    explicit MemoryOStream(size_t chunk = SIZE_MAX);
    const abi::clap_ostream* clap() const { return &stream_; }
    std::vector<uint8_t> bytes;
    size_t chunk;
    int calls = 0;
    // Writes after this many bytes answer -1.
    std::optional<size_t> fail_after;

private:
    static int64_t write(const abi::clap_ostream* stream, const void* buffer, uint64_t size);
    abi::clap_ostream stream_{};
};

class MemoryIStream {
public:
    explicit MemoryIStream(std::vector<uint8_t> data, size_t chunk = SIZE_MAX);
    const abi::clap_istream* clap() const { return &stream_; }
    std::vector<uint8_t> bytes;
    size_t chunk;
    size_t position = 0;
    int calls = 0;
    size_t largest_request = 0;

private:
    static int64_t read(const abi::clap_istream* stream, void* buffer, uint64_t size);
    abi::clap_istream stream_{};
};

// One plug-in instance: created and initialised on construction, destroyed with the object.
class Instance {
public:
    // Empty (valid() false) when the factory refuses the id or init fails.
    Instance(const Library& library, const Host& host, const char* plugin_id);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool valid() const { return plugin_ != nullptr; }
    const abi::clap_plugin* plugin() const { return plugin_; }

    template <class T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(plugin_->get_extension(plugin_, id));
    }
    const abi::clap_plugin_params* params() const;
    const abi::clap_plugin_state* state() const;

    bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void deactivate();
    bool start_processing();
    void stop_processing();

private:
    const abi::clap_plugin* plugin_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

// Audio for one process call. Input and output are separate buffers unless `in_place`, in which
// case the output port's buffers are the input's.
class AudioBuffers {
public:
    AudioBuffers(uint32_t in_channels, uint32_t out_channels, uint32_t frames, bool in_place);
    std::vector<std::vector<float>> input;  // what the host feeds
    std::vector<std::vector<float>> output; // what the plug-in wrote (== input when in place)
    bool in_place;

    // Runs one process call with these buffers. Output buffers of a separate layout are filled
    // with a marker first so that untouched samples show.
    int32_t process(const abi::clap_plugin* plugin, const InputEvents* in, OutputEvents* out,
                    int64_t steady_time = -1);
    int32_t process(const Instance& instance, const InputEvents* in, OutputEvents* out,
                    int64_t steady_time = -1) {
        return process(instance.plugin(), in, out, steady_time);
    }
    // Audio ports as the host hands them: `input_ports` / `output_ports` of 0 give none.
    uint32_t input_ports = 1;
    uint32_t output_ports = 1;
    // The samples the plug-in produced for channel c.
    const std::vector<float>& result(uint32_t c) const { return in_place ? input[c] : output[c]; }

    static constexpr float UNTOUCHED = -12345.0f;

private:
    uint32_t frames_;
};

// Plain helpers over the params extension.
std::optional<abi::clap_param_info> param_info(const Instance& instance, uint32_t index);
std::optional<abi::clap_param_info> param_info_by_id(const Instance& instance, abi::clap_id id);
std::optional<double> param_value(const Instance& instance, abi::clap_id id);
std::optional<std::string> value_to_text(const Instance& instance, abi::clap_id id, double value,
                                         uint32_t buffer_size = 256);
std::optional<double> text_to_value(const Instance& instance, abi::clap_id id,
                                    const std::string& text);

// The numeric id that the plug-in should report for a string id: h = h * 31 + byte over the
// bytes, low 31 bits kept. Written here apart from the plug-in so that tests check it.
abi::clap_id string_id_hash(std::string_view id);

} // namespace pv::clap_host
