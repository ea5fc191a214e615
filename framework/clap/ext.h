/*
 * Declares the C records, ids and flag bits through which a plug-in and its host call each other
 * beyond the core CLAP table. A side asks the other for an extension by its text id and gets a
 * pointer to a record of function pointers, or null. Records named clap_plugin_* are filled in by
 * the plug-in, those named clap_host_* by the host, and their functions take the plugin or host as
 * first argument because a plain function pointer carries no other context. Member order and types
 * form the binary interface, so nothing may be inserted, reordered or resized.
 */
#pragma once
// The CLAP extensions that this project offers or asks the host for, by id and record.
// Thread notes: "main" is the host's main thread, "audio" its audio thread.

#include "framework/clap/abi.h"

namespace pv::clap {

// ---- Audio ports --------------------------------------------------------------------------

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
// The wrapper reports these texts for one and two channels; other counts get a null port type.
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// Single bits, combined with OR into clap_audio_port_info::flags. A main port that also takes
// doubles would carry 1 | 2 = 3.
enum : uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

// Written by the plug-in into storage that the host owns. The name is an array inside the record,
// so it has to fit CLAP_NAME_SIZE with its ending zero, while port_type is a bare pointer whose
// text must outlive the call.
struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type; // null or one of the CLAP_PORT_* texts
    clap_id in_place_pair; // the port of the other direction that may share buffers
};

// Inputs and outputs are numbered separately: index runs from 0 to count - 1 within the direction
// that is_input names.
struct clap_plugin_audio_ports { // main
    uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input,
                clap_audio_port_info* info);
};

// ---- Audio port configurations ------------------------------------------------------------

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// One selectable arrangement of ports, described by its main ports. The channel count and type of
// a main port carry meaning when the matching has_main_* flag is set.
struct clap_audio_ports_config {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

// get takes a position, while select takes the id that get reported. In the wrapper both are the
// same number, which a host cannot rely on.
struct clap_plugin_audio_ports_config { // main; select only while deactivated
    uint32_t (*count)(const clap_plugin* plugin);
    bool (*get)(const clap_plugin* plugin, uint32_t index, clap_audio_ports_config* config);
    bool (*select)(const clap_plugin* plugin, clap_id config_id);
};

// ---- Latency and tail ---------------------------------------------------------------------

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

// The answer is in samples; the host uses it to line this plug-in up with other signal paths.
struct clap_plugin_latency { // main, while activated
    uint32_t (*get)(const clap_plugin* plugin);
};

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

// The answer is in samples: how long sound goes on after the input has fallen silent. As the audio
// thread may ask, the getter must neither block nor allocate.
struct clap_plugin_tail { // main and audio
    uint32_t (*get)(const clap_plugin* plugin);
};

// ---- Parameters ---------------------------------------------------------------------------

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

// Bits for clap_param_info::flags. The _PER_* bits refine the plain bit at the bottom of their
// group: bits 6 to 9 belong to automatable at bit 5, bits 11 to 14 to modulatable at bit 10.
enum : uint32_t {
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
};
using clap_param_info_flags = uint32_t;

// The minimum, maximum and default are on the parameter's CLAP scale, the same one that get_value,
// value_to_text and parameter events use. Normalized values stay inside the plug-in.
struct clap_param_info {
    clap_id id;
    clap_param_info_flags flags;
    void* cookie; // handed back in events for a faster lookup; may be null
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE]; // group path such as "Band 1"; empty for the top level
    double min_value;
    double max_value;
    double default_value;
};

// Parameters are listed by index but addressed by id from then on, also in events, so an id has to
// keep its meaning even when the order of the list changes.
struct clap_plugin_params {
    uint32_t (*count)(const clap_plugin* plugin);                                       // main
    bool (*get_info)(const clap_plugin* plugin, uint32_t index, clap_param_info* info); // main
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* value);      // main
    // size is the room in display in bytes, ending zero included.
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* display,
                          uint32_t size); // main
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* display,
                          double* value); // main
    // Outside processing only: applies in and fills out as process would.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in,
                  const clap_output_events* out);
};

// Tells the host which part of what it remembers about the parameters is out of date; the bits can
// be combined in one rescan call.
enum : uint32_t {
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3,
};
using clap_param_rescan_flags = uint32_t;

enum : uint32_t {
    CLAP_PARAM_CLEAR_ALL = 1u << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2,
};
using clap_param_clear_flags = uint32_t;

struct clap_host_params {
    void (*rescan)(const clap_host* host, clap_param_rescan_flags flags);                 // main
    void (*clear)(const clap_host* host, clap_id param_id, clap_param_clear_flags flags); // main
    // Any thread; the host answers with process or params.flush, never from inside the call.
    void (*request_flush)(const clap_host* host);
};

// ---- Remote controls ----------------------------------------------------------------------

inline constexpr char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
// Earlier draft id, which this project does not answer.
inline constexpr char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";
// Sets the length of param_ids and with it the layout of the page record, so it is part of the
// interface and not a number to tune.
inline constexpr uint32_t CLAP_REMOTE_CONTROLS_COUNT = 8;

// A page has a fixed eight slots; a slot without a parameter holds CLAP_INVALID_ID.
struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
};

struct clap_plugin_remote_controls { // main
    uint32_t (*count)(const clap_plugin* plugin);
    bool (*get)(const clap_plugin* plugin, uint32_t page_index, clap_remote_controls_page* page);
};

// ---- Render mode --------------------------------------------------------------------------

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

// Alternatives, not bits, so they are compared and not masked. The wrapper takes a mode other than
// CLAP_RENDER_OFFLINE as realtime.
enum : int32_t {
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
using clap_plugin_render_mode = int32_t;

struct clap_plugin_render { // main
    bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);
    bool (*set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};

// ---- State --------------------------------------------------------------------------------

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

// Both functions work on a stream that the host supplies for the call. One read or write may move
// fewer bytes than asked, so code using the stream has to go on until the whole state has passed.
struct clap_plugin_state { // main
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state { // main
    void (*mark_dirty)(const clap_host* host);
};

// ---- Host services ------------------------------------------------------------------------

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

// Values 0 to 4 rise in gravity. The last two stand outside that order and say which side broke
// the rules of the interface.
enum : int32_t {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
using clap_log_severity = int32_t;

struct clap_host_log { // any thread
    void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

struct clap_host_thread_check { // any thread
    bool (*is_main_thread)(const clap_host* host);
    bool (*is_audio_thread)(const clap_host* host);
};

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support { // main
    void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

// register_timer writes the id through its pointer; the same id later arrives in on_timer and ends
// the timer in unregister_timer. HostRunLoop uses it as its map key.
struct clap_host_timer_support { // main
    bool (*register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

// Bits, so one registration can watch for several conditions. HostRunLoop asks for READ | ERROR,
// which is 1 | 4 = 5.
enum : uint32_t {
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};
using clap_posix_fd_flags = uint32_t;

// The descriptor itself is the key here; there is no separate registration id as timers have.
struct clap_plugin_posix_fd_support { // main
    void (*on_fd)(const clap_plugin* plugin, int fd, clap_posix_fd_flags flags);
};

struct clap_host_posix_fd_support { // main
    bool (*register_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);
    bool (*modify_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);
    bool (*unregister_fd)(const clap_host* host, int fd);
};

// ---- Editor embedding ---------------------------------------------------------------------

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";

using clap_hwnd = void*;
using clap_nsview = void*;
using clap_xwnd = unsigned long;

// api says which union member holds the handle, so it has to be compared before one is read. The
// wrapper reads x11 only after api has matched "x11".
struct clap_window {
    const char* api; // one of the CLAP_WINDOW_API_* texts
    union {
        clap_nsview cocoa;
        clap_xwnd x11;
        clap_hwnd win32;
        void* ptr;
        uintptr_t uptr;
    };
};

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio; // meaningful only when both directions resize
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// create comes first, set_parent then places an embedded editor in the host's window, and destroy
// ends it. adjust_size reads a proposed size through its pointers and writes the nearest usable
// one back through them.
struct clap_plugin_gui { // main
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

// Requests from the editor to the host, the opposite direction of clap_plugin_gui. Off the main
// thread, a true from request_resize means that the host has taken the request, not that the size
// has already changed.
struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host* host);                            // any thread
    bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height); // any thread
    bool (*request_show)(const clap_host* host);
    bool (*request_hide)(const clap_host* host);
    void (*closed)(const clap_host* host, bool was_destroyed);
};

// ---- Ids that this project does not answer, named for checks ------------------------------

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
inline constexpr char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";

} // namespace pv::clap
