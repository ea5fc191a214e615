// Our declarations first, so that the reference headers' macros cannot reach into them.
#include "framework/clap/abi.h"
#include "framework/clap/ext.h"

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace {

namespace ours = pv::clap;

// Size and alignment are compared between the two declarations of the same name. Size catches a
// member missing at the end, which offsets alone would not show; alignment matters where a record
// is embedded in another or stored in an array. The do/while wrapper makes the macro one statement
// that takes its own semicolon, and EXPECT rather than ASSERT lets a single run list all the
// differences.
#define EXPECT_SAME_RECORD(T)                                                                      \
    do {                                                                                           \
        EXPECT_EQ(sizeof(ours::T), sizeof(::T)) << #T;                                             \
        EXPECT_EQ(alignof(ours::T), alignof(::T)) << #T;                                           \
    } while (0)

// Members are matched by name, so two of the same type that have changed places are found through
// their offsets even though the record's size stays the same. The size check covers array lengths
// and integer widths. Neither check looks at the type itself: function pointers with different
// parameters have equal sizes, so signatures have to be compared by reading. The text after <<
// names the member, as in clap_window.x11.
#define EXPECT_SAME_MEMBER(T, m)                                                                   \
    do {                                                                                           \
        EXPECT_EQ(offsetof(ours::T, m), offsetof(::T, m)) << #T "." #m;                            \
        EXPECT_EQ(sizeof(ours::T::m), sizeof(::T::m)) << #T "." #m;                                \
    } while (0)

// Host and plugin are built separately and read these records directly from each other's memory,
// so a shifted member would make one side call the wrong function or follow the wrong pointer. A
// member added to our declarations needs a line here as well, since the macros check only what is
// listed. The offsets given in the comments below are for a 64-bit build.
TEST(ClapLayout, CoreRecords) {
    // Three 32-bit numbers, 12 bytes. The entry, the descriptor and the host record all begin with
    // this one, so an error here would move everything behind it.
    EXPECT_SAME_RECORD(clap_version);
    EXPECT_SAME_MEMBER(clap_version, major);
    EXPECT_SAME_MEMBER(clap_version, minor);
    EXPECT_SAME_MEMBER(clap_version, revision);

    // The first record a host reads from a loaded library. The version takes bytes 0 to 11, four
    // bytes of padding follow, and init lies at 16, deinit at 24 and get_factory at 32.
    EXPECT_SAME_RECORD(clap_plugin_entry);
    EXPECT_SAME_MEMBER(clap_plugin_entry, clap_version);
    EXPECT_SAME_MEMBER(clap_plugin_entry, init);
    EXPECT_SAME_MEMBER(clap_plugin_entry, deinit);
    EXPECT_SAME_MEMBER(clap_plugin_entry, get_factory);

    // Behind the version and its padding come nine pointers, from id at 16 to features at 80,
    // which makes 88 bytes. Eight of them are plain strings of equal type, so a mix-up would
    // compile and merely show the host the wrong texts.
    EXPECT_SAME_RECORD(clap_plugin_descriptor);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, clap_version);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, id);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, name);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, vendor);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, url);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, manual_url);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, support_url);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, version);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, description);
    EXPECT_SAME_MEMBER(clap_plugin_descriptor, features);

    // Three function pointers in a fixed order and nothing else; the host reaches the list of
    // plugins and creates instances through them.
    EXPECT_SAME_RECORD(clap_plugin_factory);
    EXPECT_SAME_MEMBER(clap_plugin_factory, get_plugin_count);
    EXPECT_SAME_MEMBER(clap_plugin_factory, get_plugin_descriptor);
    EXPECT_SAME_MEMBER(clap_plugin_factory, create_plugin);

    // Filled by the plugin and called by the host. After desc and plugin_data come ten function
    // pointers, 96 bytes in all. Their order is the contract: with activate and deactivate
    // exchanged, the host would call one and get the other.
    EXPECT_SAME_RECORD(clap_plugin);
    EXPECT_SAME_MEMBER(clap_plugin, desc);
    EXPECT_SAME_MEMBER(clap_plugin, plugin_data);
    EXPECT_SAME_MEMBER(clap_plugin, init);
    EXPECT_SAME_MEMBER(clap_plugin, destroy);
    EXPECT_SAME_MEMBER(clap_plugin, activate);
    EXPECT_SAME_MEMBER(clap_plugin, deactivate);
    EXPECT_SAME_MEMBER(clap_plugin, start_processing);
    EXPECT_SAME_MEMBER(clap_plugin, stop_processing);
    EXPECT_SAME_MEMBER(clap_plugin, reset);
    EXPECT_SAME_MEMBER(clap_plugin, process);
    EXPECT_SAME_MEMBER(clap_plugin, get_extension);
    EXPECT_SAME_MEMBER(clap_plugin, on_main_thread);

    // The opposite direction: the host fills this one and the plugin calls into it. It also starts
    // with the version, so host_data lies at 16 and get_extension, after four strings, at 56.
    EXPECT_SAME_RECORD(clap_host);
    EXPECT_SAME_MEMBER(clap_host, clap_version);
    EXPECT_SAME_MEMBER(clap_host, host_data);
    EXPECT_SAME_MEMBER(clap_host, name);
    EXPECT_SAME_MEMBER(clap_host, vendor);
    EXPECT_SAME_MEMBER(clap_host, url);
    EXPECT_SAME_MEMBER(clap_host, version);
    EXPECT_SAME_MEMBER(clap_host, get_extension);
    EXPECT_SAME_MEMBER(clap_host, request_restart);
    EXPECT_SAME_MEMBER(clap_host, request_process);
    EXPECT_SAME_MEMBER(clap_host, request_callback);
}

TEST(ClapLayout, ProcessAndStreams) {
    // The host passes these as an array with one element per port, so the size is also the step
    // from one port to the next. Two pointers, two 32-bit numbers and a 64-bit mask give 32 bytes;
    // with any other size the second port would be read from the wrong place.
    EXPECT_SAME_RECORD(clap_audio_buffer);
    EXPECT_SAME_MEMBER(clap_audio_buffer, data32);
    EXPECT_SAME_MEMBER(clap_audio_buffer, data64);
    EXPECT_SAME_MEMBER(clap_audio_buffer, channel_count);
    EXPECT_SAME_MEMBER(clap_audio_buffer, latency);
    EXPECT_SAME_MEMBER(clap_audio_buffer, constant_mask);

    // Handed over for each block. frames_count ends at 12, and padding brings the transport
    // pointer to 16. The two port counts share the eight bytes from 40 on, which puts in_events at
    // 48 and out_events at 56.
    EXPECT_SAME_RECORD(clap_process);
    EXPECT_SAME_MEMBER(clap_process, steady_time);
    EXPECT_SAME_MEMBER(clap_process, frames_count);
    EXPECT_SAME_MEMBER(clap_process, transport);
    EXPECT_SAME_MEMBER(clap_process, audio_inputs);
    EXPECT_SAME_MEMBER(clap_process, audio_outputs);
    EXPECT_SAME_MEMBER(clap_process, audio_inputs_count);
    EXPECT_SAME_MEMBER(clap_process, audio_outputs_count);
    EXPECT_SAME_MEMBER(clap_process, in_events);
    EXPECT_SAME_MEMBER(clap_process, out_events);

    // Both streams are a context pointer followed by one function, so their layouts have the same
    // shape; they differ in the direction of the data.
    EXPECT_SAME_RECORD(clap_istream);
    EXPECT_SAME_MEMBER(clap_istream, ctx);
    EXPECT_SAME_MEMBER(clap_istream, read);
    EXPECT_SAME_RECORD(clap_ostream);
    EXPECT_SAME_MEMBER(clap_ostream, ctx);
    EXPECT_SAME_MEMBER(clap_ostream, write);
}

TEST(ClapLayout, Events) {
    // This starts every event checked below, and a reader decides by its space and type how to
    // interpret the rest. Its fields fill 16 bytes without padding: size at 0, time at 4, space_id
    // at 8, type at 10, flags at 12.
    EXPECT_SAME_RECORD(clap_event_header);
    EXPECT_SAME_MEMBER(clap_event_header, size);
    EXPECT_SAME_MEMBER(clap_event_header, time);
    EXPECT_SAME_MEMBER(clap_event_header, space_id);
    EXPECT_SAME_MEMBER(clap_event_header, type);
    EXPECT_SAME_MEMBER(clap_event_header, flags);

    // Padding occurs twice here. param_id ends at 20 and cookie starts at 24; key ends at 42 and
    // the double value starts at 48, giving 56 bytes. A packed declaration would differ in both
    // places.
    EXPECT_SAME_RECORD(clap_event_param_value);
    EXPECT_SAME_MEMBER(clap_event_param_value, header);
    EXPECT_SAME_MEMBER(clap_event_param_value, param_id);
    EXPECT_SAME_MEMBER(clap_event_param_value, cookie);
    EXPECT_SAME_MEMBER(clap_event_param_value, note_id);
    EXPECT_SAME_MEMBER(clap_event_param_value, port_index);
    EXPECT_SAME_MEMBER(clap_event_param_value, channel);
    EXPECT_SAME_MEMBER(clap_event_param_value, key);
    EXPECT_SAME_MEMBER(clap_event_param_value, value);

    // Laid out like the value event, with amount at 48 in place of value. The two are told apart
    // by the header's type alone.
    EXPECT_SAME_RECORD(clap_event_param_mod);
    EXPECT_SAME_MEMBER(clap_event_param_mod, header);
    EXPECT_SAME_MEMBER(clap_event_param_mod, param_id);
    EXPECT_SAME_MEMBER(clap_event_param_mod, cookie);
    EXPECT_SAME_MEMBER(clap_event_param_mod, note_id);
    EXPECT_SAME_MEMBER(clap_event_param_mod, port_index);
    EXPECT_SAME_MEMBER(clap_event_param_mod, channel);
    EXPECT_SAME_MEMBER(clap_event_param_mod, key);
    EXPECT_SAME_MEMBER(clap_event_param_mod, amount);

    // Gesture begin and gesture end share this record; only the header's type differs. With the
    // 32-bit id behind the header it has 20 bytes.
    EXPECT_SAME_RECORD(clap_event_param_gesture);
    EXPECT_SAME_MEMBER(clap_event_param_gesture, header);
    EXPECT_SAME_MEMBER(clap_event_param_gesture, param_id);

    // Positions and loop points are 64-bit fixed-point numbers, while the tempo is a double. Both
    // take 8 bytes, so an exchange of the two kinds would pass the size check and only the offsets
    // by name would reveal moved members. flags ends at 20, the first position starts at 24, and
    // the two 16-bit time signature numbers close the record at 104.
    EXPECT_SAME_RECORD(clap_event_transport);
    EXPECT_SAME_MEMBER(clap_event_transport, header);
    EXPECT_SAME_MEMBER(clap_event_transport, flags);
    EXPECT_SAME_MEMBER(clap_event_transport, song_pos_beats);
    EXPECT_SAME_MEMBER(clap_event_transport, song_pos_seconds);
    EXPECT_SAME_MEMBER(clap_event_transport, tempo);
    EXPECT_SAME_MEMBER(clap_event_transport, tempo_inc);
    EXPECT_SAME_MEMBER(clap_event_transport, loop_start_beats);
    EXPECT_SAME_MEMBER(clap_event_transport, loop_end_beats);
    EXPECT_SAME_MEMBER(clap_event_transport, loop_start_seconds);
    EXPECT_SAME_MEMBER(clap_event_transport, loop_end_seconds);
    EXPECT_SAME_MEMBER(clap_event_transport, bar_start);
    EXPECT_SAME_MEMBER(clap_event_transport, bar_number);
    EXPECT_SAME_MEMBER(clap_event_transport, tsig_num);
    EXPECT_SAME_MEMBER(clap_event_transport, tsig_denom);

    // The lists are reached through functions, never as arrays, because events differ in length.
    // Reading needs a count and an access by index, writing only an attempt that may be refused,
    // hence three pointers against two.
    EXPECT_SAME_RECORD(clap_input_events);
    EXPECT_SAME_MEMBER(clap_input_events, ctx);
    EXPECT_SAME_MEMBER(clap_input_events, size);
    EXPECT_SAME_MEMBER(clap_input_events, get);
    EXPECT_SAME_RECORD(clap_output_events);
    EXPECT_SAME_MEMBER(clap_output_events, ctx);
    EXPECT_SAME_MEMBER(clap_output_events, try_push);
}

// Extension records come in two kinds: tables of functions, looked up by an id text, and data
// records that one side allocates and the other fills. In the second kind a size that is too small
// would let the other side write past the end.
TEST(ClapLayout, ExtensionRecords) {
    // The name is an array inside the record, not a pointer, so its length moves everything after
    // it: id at 0, 256 bytes of name from 4, flags at 260, channel_count at 264, then padding up
    // to port_type at 272.
    EXPECT_SAME_RECORD(clap_audio_port_info);
    EXPECT_SAME_MEMBER(clap_audio_port_info, id);
    EXPECT_SAME_MEMBER(clap_audio_port_info, name);
    EXPECT_SAME_MEMBER(clap_audio_port_info, flags);
    EXPECT_SAME_MEMBER(clap_audio_port_info, channel_count);
    EXPECT_SAME_MEMBER(clap_audio_port_info, port_type);
    EXPECT_SAME_MEMBER(clap_audio_port_info, in_place_pair);
    EXPECT_SAME_RECORD(clap_plugin_audio_ports);
    EXPECT_SAME_MEMBER(clap_plugin_audio_ports, count);
    EXPECT_SAME_MEMBER(clap_plugin_audio_ports, get);

    EXPECT_SAME_RECORD(clap_plugin_latency);
    EXPECT_SAME_MEMBER(clap_plugin_latency, get);

    // Two embedded texts make this the largest record here. name starts at 16 with 256 bytes,
    // module at 272 with 1024, and min_value therefore at 1296; the whole has 1320 bytes. A wrong
    // text length would leave id and flags correct and spoil just the three range values.
    EXPECT_SAME_RECORD(clap_param_info);
    EXPECT_SAME_MEMBER(clap_param_info, id);
    EXPECT_SAME_MEMBER(clap_param_info, flags);
    EXPECT_SAME_MEMBER(clap_param_info, cookie);
    EXPECT_SAME_MEMBER(clap_param_info, name);
    EXPECT_SAME_MEMBER(clap_param_info, module);
    EXPECT_SAME_MEMBER(clap_param_info, min_value);
    EXPECT_SAME_MEMBER(clap_param_info, max_value);
    EXPECT_SAME_MEMBER(clap_param_info, default_value);
    EXPECT_SAME_RECORD(clap_plugin_params);
    EXPECT_SAME_MEMBER(clap_plugin_params, count);
    EXPECT_SAME_MEMBER(clap_plugin_params, get_info);
    EXPECT_SAME_MEMBER(clap_plugin_params, get_value);
    EXPECT_SAME_MEMBER(clap_plugin_params, value_to_text);
    EXPECT_SAME_MEMBER(clap_plugin_params, text_to_value);
    EXPECT_SAME_MEMBER(clap_plugin_params, flush);
    // The host's counterpart to the table above: the plugin calls these functions, among them the
    // flush request for edits made while no processing runs.
    EXPECT_SAME_RECORD(clap_host_params);
    EXPECT_SAME_MEMBER(clap_host_params, rescan);
    EXPECT_SAME_MEMBER(clap_host_params, clear);
    EXPECT_SAME_MEMBER(clap_host_params, request_flush);

    // save and load both take a plugin and a stream pointer and return bool, so an exchange of the
    // two would be accepted at run time without any immediate sign.
    EXPECT_SAME_RECORD(clap_plugin_state);
    EXPECT_SAME_MEMBER(clap_plugin_state, save);
    EXPECT_SAME_MEMBER(clap_plugin_state, load);
    EXPECT_SAME_RECORD(clap_host_state);
    EXPECT_SAME_MEMBER(clap_host_state, mark_dirty);

    EXPECT_SAME_RECORD(clap_host_thread_check);
    EXPECT_SAME_MEMBER(clap_host_thread_check, is_main_thread);
    EXPECT_SAME_MEMBER(clap_host_thread_check, is_audio_thread);

    // The two sides of one extension under a common id: the host offers registration, and the
    // plugin receives the ticks.
    EXPECT_SAME_RECORD(clap_plugin_timer_support);
    EXPECT_SAME_MEMBER(clap_plugin_timer_support, on_timer);
    EXPECT_SAME_RECORD(clap_host_timer_support);
    EXPECT_SAME_MEMBER(clap_host_timer_support, register_timer);
    EXPECT_SAME_MEMBER(clap_host_timer_support, unregister_timer);

    // The window handles are alternatives in a union and share one offset behind api, whose text
    // tells which of them is valid. The member sizes are still worth comparing: an X11 window is
    // an unsigned long, with 8 bytes on 64-bit Linux and macOS but 4 on 64-bit Windows.
    EXPECT_SAME_RECORD(clap_window);
    EXPECT_SAME_MEMBER(clap_window, api);
    EXPECT_SAME_MEMBER(clap_window, cocoa);
    EXPECT_SAME_MEMBER(clap_window, x11);
    EXPECT_SAME_MEMBER(clap_window, win32);
    EXPECT_SAME_MEMBER(clap_window, ptr);
    EXPECT_SAME_MEMBER(clap_window, uptr);
    // Three one-byte bools are followed by one byte of padding, so the aspect ratio's width starts
    // at 4 and its height at 8. Declaring the flags as 32-bit integers would shift both.
    EXPECT_SAME_RECORD(clap_gui_resize_hints);
    EXPECT_SAME_MEMBER(clap_gui_resize_hints, can_resize_horizontally);
    EXPECT_SAME_MEMBER(clap_gui_resize_hints, can_resize_vertically);
    EXPECT_SAME_MEMBER(clap_gui_resize_hints, preserve_aspect_ratio);
    EXPECT_SAME_MEMBER(clap_gui_resize_hints, aspect_ratio_width);
    EXPECT_SAME_MEMBER(clap_gui_resize_hints, aspect_ratio_height);
    // Fifteen function pointers, the longest table here, 120 bytes. Several neighbours have the
    // same signature, such as show and hide, so a slip in their order would go unnoticed by the
    // compiler.
    EXPECT_SAME_RECORD(clap_plugin_gui);
    EXPECT_SAME_MEMBER(clap_plugin_gui, is_api_supported);
    EXPECT_SAME_MEMBER(clap_plugin_gui, get_preferred_api);
    EXPECT_SAME_MEMBER(clap_plugin_gui, create);
    EXPECT_SAME_MEMBER(clap_plugin_gui, destroy);
    EXPECT_SAME_MEMBER(clap_plugin_gui, set_scale);
    EXPECT_SAME_MEMBER(clap_plugin_gui, get_size);
    EXPECT_SAME_MEMBER(clap_plugin_gui, can_resize);
    EXPECT_SAME_MEMBER(clap_plugin_gui, get_resize_hints);
    EXPECT_SAME_MEMBER(clap_plugin_gui, adjust_size);
    EXPECT_SAME_MEMBER(clap_plugin_gui, set_size);
    EXPECT_SAME_MEMBER(clap_plugin_gui, set_parent);
    EXPECT_SAME_MEMBER(clap_plugin_gui, set_transient);
    EXPECT_SAME_MEMBER(clap_plugin_gui, suggest_title);
    EXPECT_SAME_MEMBER(clap_plugin_gui, show);
    EXPECT_SAME_MEMBER(clap_plugin_gui, hide);
    // Called by the plugin, for example when its editor wants another size or has been closed.
    EXPECT_SAME_RECORD(clap_host_gui);
    EXPECT_SAME_MEMBER(clap_host_gui, resize_hints_changed);
    EXPECT_SAME_MEMBER(clap_host_gui, request_resize);
    EXPECT_SAME_MEMBER(clap_host_gui, request_show);
    EXPECT_SAME_MEMBER(clap_host_gui, request_hide);
    EXPECT_SAME_MEMBER(clap_host_gui, closed);
}

// The reference headers are one ABI revision older; everything shared must agree.
TEST(ClapLayout, VersionAndScalars) {
    // The major number has to be equal, while ours may have a higher minor number; the revision is
    // left out of the comparison.
    EXPECT_EQ(ours::CLAP_VERSION_IMPLEMENTED.major, CLAP_VERSION_MAJOR);
    EXPECT_GE(ours::CLAP_VERSION_IMPLEMENTED.minor, CLAP_VERSION_MINOR);
    // The version is rebuilt from its three numbers because the two clap_version types are
    // unrelated to the compiler, however equal their layout, and do not convert into each other.
    EXPECT_TRUE(ours::clap_version_is_compatible(
        {CLAP_VERSION.major, CLAP_VERSION.minor, CLAP_VERSION.revision}));
    EXPECT_EQ(ours::CLAP_INVALID_ID, CLAP_INVALID_ID);
    // These two lengths set the sizes of the texts embedded in the port and parameter records. The
    // braces turn the reference constant into the unsigned type of ours and would reject a value
    // that does not fit.
    EXPECT_EQ(ours::CLAP_NAME_SIZE, uint32_t{CLAP_NAME_SIZE});
    EXPECT_EQ(ours::CLAP_PATH_SIZE, uint32_t{CLAP_PATH_SIZE});
    EXPECT_EQ(ours::CLAP_CORE_EVENT_SPACE_ID, CLAP_CORE_EVENT_SPACE_ID);
    // The scale factors of the fixed-point times in the transport event. A different factor would
    // leave the layout intact and still put all positions and loop points in the wrong place.
    EXPECT_EQ(ours::CLAP_BEATTIME_FACTOR, CLAP_BEATTIME_FACTOR);
    EXPECT_EQ(ours::CLAP_SECTIME_FACTOR, CLAP_SECTIME_FACTOR);
}

// Extensions and factories are looked up by text at run time. A misspelled id breaks nothing at
// build time; the other side just answers that it does not know it, and the feature is silently
// absent.
TEST(ClapLayout, IdTexts) {
    // As string_views the texts are compared by content. Plain character pointers would be
    // compared by address, which can differ for equal texts.
    const std::pair<std::string_view, std::string_view> ids[] = {
        {ours::CLAP_PLUGIN_FACTORY_ID, CLAP_PLUGIN_FACTORY_ID},
        {ours::CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS},
        {ours::CLAP_PORT_MONO, CLAP_PORT_MONO},
        {ours::CLAP_PORT_STEREO, CLAP_PORT_STEREO},
        {ours::CLAP_EXT_LATENCY, CLAP_EXT_LATENCY},
        {ours::CLAP_EXT_PARAMS, CLAP_EXT_PARAMS},
        {ours::CLAP_EXT_STATE, CLAP_EXT_STATE},
        {ours::CLAP_EXT_THREAD_CHECK, CLAP_EXT_THREAD_CHECK},
        {ours::CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_TIMER_SUPPORT},
        {ours::CLAP_EXT_GUI, CLAP_EXT_GUI},
        {ours::CLAP_EXT_NOTE_PORTS, CLAP_EXT_NOTE_PORTS},
        {ours::CLAP_WINDOW_API_WIN32, CLAP_WINDOW_API_WIN32},
        {ours::CLAP_WINDOW_API_COCOA, CLAP_WINDOW_API_COCOA},
        {ours::CLAP_WINDOW_API_X11, CLAP_WINDOW_API_X11},
        {ours::CLAP_WINDOW_API_WAYLAND, CLAP_WINDOW_API_WAYLAND},
    };
    for (const auto& [mine, reference] : ids) {
        EXPECT_EQ(mine, reference);
    }
}

// These numbers cross the interface as bare integers. A wrong event type would send an event to
// the wrong handler, and a wrong flag bit would describe a parameter or port as something it is
// not.
TEST(ClapLayout, EventTypesAndFlags) {
    // Widening both sides to 64 bits lets one table hold enumerators and integer constants of
    // different types. The process results on our side need an explicit cast for that. A new
    // constant in our headers belongs in this table too.
    const std::pair<uint64_t, uint64_t> values[] = {
        {ours::CLAP_EVENT_IS_LIVE, CLAP_EVENT_IS_LIVE},
        {ours::CLAP_EVENT_DONT_RECORD, CLAP_EVENT_DONT_RECORD},
        {ours::CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_ON},
        {ours::CLAP_EVENT_NOTE_OFF, CLAP_EVENT_NOTE_OFF},
        {ours::CLAP_EVENT_NOTE_CHOKE, CLAP_EVENT_NOTE_CHOKE},
        {ours::CLAP_EVENT_NOTE_END, CLAP_EVENT_NOTE_END},
        {ours::CLAP_EVENT_NOTE_EXPRESSION, CLAP_EVENT_NOTE_EXPRESSION},
        {ours::CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_VALUE},
        {ours::CLAP_EVENT_PARAM_MOD, CLAP_EVENT_PARAM_MOD},
        {ours::CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_GESTURE_BEGIN},
        {ours::CLAP_EVENT_PARAM_GESTURE_END, CLAP_EVENT_PARAM_GESTURE_END},
        {ours::CLAP_EVENT_TRANSPORT, CLAP_EVENT_TRANSPORT},
        {ours::CLAP_EVENT_MIDI, CLAP_EVENT_MIDI},
        {ours::CLAP_EVENT_MIDI_SYSEX, CLAP_EVENT_MIDI_SYSEX},
        {ours::CLAP_EVENT_MIDI2, CLAP_EVENT_MIDI2},
        {ours::CLAP_TRANSPORT_HAS_TEMPO, CLAP_TRANSPORT_HAS_TEMPO},
        {ours::CLAP_TRANSPORT_HAS_BEATS_TIMELINE, CLAP_TRANSPORT_HAS_BEATS_TIMELINE},
        {ours::CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, CLAP_TRANSPORT_HAS_SECONDS_TIMELINE},
        {ours::CLAP_TRANSPORT_HAS_TIME_SIGNATURE, CLAP_TRANSPORT_HAS_TIME_SIGNATURE},
        {ours::CLAP_TRANSPORT_IS_PLAYING, CLAP_TRANSPORT_IS_PLAYING},
        {ours::CLAP_TRANSPORT_IS_RECORDING, CLAP_TRANSPORT_IS_RECORDING},
        {ours::CLAP_TRANSPORT_IS_LOOP_ACTIVE, CLAP_TRANSPORT_IS_LOOP_ACTIVE},
        {ours::CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL, CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL},
        {static_cast<uint64_t>(ours::CLAP_PROCESS_ERROR), CLAP_PROCESS_ERROR},
        {static_cast<uint64_t>(ours::CLAP_PROCESS_CONTINUE), CLAP_PROCESS_CONTINUE},
        {static_cast<uint64_t>(ours::CLAP_PROCESS_CONTINUE_IF_NOT_QUIET),
         CLAP_PROCESS_CONTINUE_IF_NOT_QUIET},
        {static_cast<uint64_t>(ours::CLAP_PROCESS_TAIL), CLAP_PROCESS_TAIL},
        {static_cast<uint64_t>(ours::CLAP_PROCESS_SLEEP), CLAP_PROCESS_SLEEP},
        {ours::CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN},
        {ours::CLAP_AUDIO_PORT_SUPPORTS_64BITS, CLAP_AUDIO_PORT_SUPPORTS_64BITS},
        {ours::CLAP_AUDIO_PORT_PREFERS_64BITS, CLAP_AUDIO_PORT_PREFERS_64BITS},
        {ours::CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE,
         CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE},
        {ours::CLAP_PARAM_IS_STEPPED, CLAP_PARAM_IS_STEPPED},
        {ours::CLAP_PARAM_IS_PERIODIC, CLAP_PARAM_IS_PERIODIC},
        {ours::CLAP_PARAM_IS_HIDDEN, CLAP_PARAM_IS_HIDDEN},
        {ours::CLAP_PARAM_IS_READONLY, CLAP_PARAM_IS_READONLY},
        {ours::CLAP_PARAM_IS_BYPASS, CLAP_PARAM_IS_BYPASS},
        {ours::CLAP_PARAM_IS_AUTOMATABLE, CLAP_PARAM_IS_AUTOMATABLE},
        {ours::CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID, CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID},
        {ours::CLAP_PARAM_IS_AUTOMATABLE_PER_KEY, CLAP_PARAM_IS_AUTOMATABLE_PER_KEY},
        {ours::CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL, CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL},
        {ours::CLAP_PARAM_IS_AUTOMATABLE_PER_PORT, CLAP_PARAM_IS_AUTOMATABLE_PER_PORT},
        {ours::CLAP_PARAM_IS_MODULATABLE, CLAP_PARAM_IS_MODULATABLE},
        {ours::CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID, CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID},
        {ours::CLAP_PARAM_IS_MODULATABLE_PER_KEY, CLAP_PARAM_IS_MODULATABLE_PER_KEY},
        {ours::CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL, CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL},
        {ours::CLAP_PARAM_IS_MODULATABLE_PER_PORT, CLAP_PARAM_IS_MODULATABLE_PER_PORT},
        {ours::CLAP_PARAM_REQUIRES_PROCESS, CLAP_PARAM_REQUIRES_PROCESS},
        {ours::CLAP_PARAM_RESCAN_VALUES, CLAP_PARAM_RESCAN_VALUES},
        {ours::CLAP_PARAM_RESCAN_TEXT, CLAP_PARAM_RESCAN_TEXT},
        {ours::CLAP_PARAM_RESCAN_INFO, CLAP_PARAM_RESCAN_INFO},
        {ours::CLAP_PARAM_RESCAN_ALL, CLAP_PARAM_RESCAN_ALL},
        {ours::CLAP_PARAM_CLEAR_ALL, CLAP_PARAM_CLEAR_ALL},
        {ours::CLAP_PARAM_CLEAR_AUTOMATIONS, CLAP_PARAM_CLEAR_AUTOMATIONS},
        {ours::CLAP_PARAM_CLEAR_MODULATIONS, CLAP_PARAM_CLEAR_MODULATIONS},
    };
    // The table stores only numbers, so a failure could not name its constant; the index, counted
    // from 0, points to the row. Entry 14, for example, is CLAP_EVENT_MIDI2.
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(values[i].first, values[i].second) << "entry " << i;
    }
}

} // namespace
