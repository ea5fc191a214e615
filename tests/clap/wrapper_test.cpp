// The CLAP wrapper on its own, around a small binding of two float parameters whose processing
// is y = x * gain + offset. Checks what the wrapper adds: buffer handling, event routing, the
// edit queue, and its refusals of bad arguments.

#include "tests/clap/fake_binding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace pv::clap;
using namespace pv::clap::test;
using pv::clap_host::AudioBuffers;
using pv::clap_host::Host;
using pv::clap_host::InputEvents;
using pv::clap_host::MemoryIStream;
using pv::clap_host::MemoryOStream;
using pv::clap_host::OutputEvents;

TEST(ClapWrapper, SeparateAndSharedBuffersGiveTheSameOutput) {
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "shared buffers" : "separate buffers");
        // A fresh plugin per pass keeps the recorded pieces and the changed gain of the first pass
        // out of the second.
        Wrapped w;
        ASSERT_TRUE(w.start());
        InputEvents events;
        events.param_value(10, GAIN_ID, 0.25); // gain 0.5 from sample 10 on
        AudioBuffers audio(2, 2, 64, in_place);
        audio.input[0] = ramp(64, 1.0f);
        audio.input[1] = ramp(64, 100.0f);
        EXPECT_EQ(audio.process(w.plugin, &events, nullptr), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        for (uint32_t c = 0; c < 2; ++c) {
            const float base = c == 0 ? 1.0f : 100.0f;
            for (uint32_t i = 0; i < 64; ++i) {
                // The event's own sample already takes the new gain. On channel 0, sample 9 gives
                // 10 * 1 = 10 and sample 10 gives 11 * 0.5 = 5.5; on channel 1, sample 10 gives
                // 110 * 0.5 = 55.
                const float gain = i < 10 ? 1.0f : 0.5f;
                ASSERT_FLOAT_EQ(audio.result(c)[i], (base + static_cast<float>(i)) * gain)
                    << "channel " << c << " sample " << i;
            }
        }
        // Split exactly at the event: one piece before it, one from it.
        ASSERT_EQ(w.binding->pieces.size(), 2u);
        // The two pieces must cover the block without gap or overlap: 10 + 54 = 64.
        EXPECT_EQ(w.binding->pieces[0].frames, 10u);
        EXPECT_EQ(w.binding->pieces[1].frames, 54u);
    }
}

// Three of the four events must leave no trace, neither in the values nor as extra cuts in the
// block. Their times (5, 3 and 2) all lie before the modulation at 7, so honouring one of them
// would shorten the first piece.
TEST(ClapWrapper, EventsForUnknownIdsOrOfOtherKindsAreIgnored) {
    Wrapped w;
    ASSERT_TRUE(w.start());
    InputEvents events;
    events.param_value(5, 77, 1.0); // names no parameter
    events.param_mod(7, OFFSET_ID, 0.75);
    // An event with a payload behind its header. The wrapper has to pass over it by its type,
    // since it is in the core event space.
    struct {
        clap_event_header header;
        uint8_t body[16];
    } note{};
    note.header = {sizeof(note), 3, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    events.raw(note.header);
    clap_event_param_value foreign{};
    // Here the type and the parameter id both match a real gain change; only the space id of 1
    // tells it apart. Event types have a meaning only within their space, so the space must be
    // checked before the type.
    foreign.header = {sizeof(foreign), 2, 1, CLAP_EVENT_PARAM_VALUE, 0}; // another event space
    foreign.param_id = GAIN_ID;
    foreign.value = 0.0;
    events.raw(foreign.header);
    AudioBuffers audio(2, 2, 16, false);
    audio.input[0] = ramp(16, 0.0f);
    audio.input[1] = ramp(16, 0.0f);
    audio.process(w.plugin, &events, nullptr);
    // Only the modulation splits the block.
    ASSERT_EQ(w.binding->pieces.size(), 2u);
    EXPECT_EQ(w.binding->pieces[0].frames, 7u);
    // If the foreign event's value 0.0 had been taken, the gain would be 0 in at least the second
    // piece.
    EXPECT_FLOAT_EQ(w.binding->pieces[0].gain, 1.0f);
    EXPECT_FLOAT_EQ(w.binding->pieces[1].gain, 1.0f);
    // Offset: normalized 0.5 + 0.75 clamps to 1, plain +1.
    EXPECT_FLOAT_EQ(w.binding->pieces[1].offset, 1.0f);
    // Input sample 7 is 7, so 7 * 1 + 1 = 8: the modulation is heard from its own sample on.
    EXPECT_FLOAT_EQ(audio.result(0)[7], 8.0f);
}

// Values and modulation amounts outside the range, also ones beyond single precision, act as
// the nearer end of the range.
TEST(ClapWrapper, OutOfRangeValuesEndAtTheRangesEnds) {
    struct Case {
        double gain_value, offset_mod;
        float gain, offset; // plain values seen by the block
    };
    // The first two rows exceed the largest float, about 3.4e38, in both directions; the third is
    // out of range but fits a float. In that row the gain 5.0 ends at normalized 1, plain 2, and
    // the offset 0.5 + 3.0 = 3.5 ends at normalized 1, plain +1.
    const Case cases[] = {
        {1e300, 1e300, 2.0f, 1.0f},
        {-1e300, -1e300, 0.0f, -1.0f},
        {5.0, 3.0, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain_value);
        Wrapped w;
        ASSERT_TRUE(w.start());
        InputEvents events;
        events.param_value(0, GAIN_ID, c.gain_value);
        events.param_mod(0, OFFSET_ID, c.offset_mod);
        AudioBuffers audio(2, 2, 8, true);
        audio.process(w.plugin, &events, nullptr);
        // Both events sit at sample 0, so there is nothing to process before them and no empty
        // piece may be recorded. The single piece must already have both changes.
        ASSERT_EQ(w.binding->pieces.size(), 1u);
        EXPECT_FLOAT_EQ(w.binding->pieces[0].gain, c.gain);
        EXPECT_FLOAT_EQ(w.binding->pieces[0].offset, c.offset);
    }
}

// A late event must neither be dropped nor cause a split beyond the 32 frames. Sample 30 still has
// gain 1 and gives 31, while sample 31 turns its input 32 into 0.
TEST(ClapWrapper, EventsPastTheBlockActAtItsLastSample) {
    Wrapped w;
    ASSERT_TRUE(w.start());
    InputEvents events;
    events.param_value(500, GAIN_ID, 0.0);
    AudioBuffers audio(2, 2, 32, true);
    audio.input[0] = ramp(32, 1.0f);
    audio.input[1] = ramp(32, 1.0f);
    audio.process(w.plugin, &events, nullptr);
    EXPECT_FLOAT_EQ(audio.result(0)[30], 31.0f);
    EXPECT_FLOAT_EQ(audio.result(0)[31], 0.0f);
}

// A host may hand over fewer channels than the layout, extra ones, or none at all; nothing is
// read or written outside what it gave (the sanitizer build checks the bounds).
TEST(ClapWrapper, HostBuffersWithOtherChannelCounts) {
    struct Case {
        const char* what;
        uint32_t in_channels, out_channels, input_ports, output_ports;
    };
    // Ports and channels vary separately: "no input port" keeps two channels of input data but
    // announces zero ports, so that data must not be used. In the last row the third channel lies
    // beyond the stereo layout.
    const Case cases[] = {
        {"mono output for a stereo layout", 2, 1, 1, 1},
        {"mono input", 1, 2, 1, 1},
        {"no input channels", 0, 2, 1, 1},
        {"no input port", 2, 2, 0, 1},
        {"no output channels", 2, 0, 1, 1},
        {"no ports at all", 0, 0, 0, 0},
        {"extra output channel", 3, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wrapped w;
        ASSERT_TRUE(w.start(64));
        AudioBuffers audio(c.in_channels, c.out_channels, 64, false);
        audio.input_ports = c.input_ports;
        audio.output_ports = c.output_ports;
        for (uint32_t ch = 0; ch < c.in_channels; ++ch) {
            // Different starting values (10, 20, 30) reveal swapped channels, and none of the
            // samples is 0, so silence cannot be confused with input.
            audio.input[ch] = ramp(64, 10.0f * static_cast<float>(ch + 1));
        }
        EXPECT_EQ(audio.process(w.plugin, nullptr, nullptr), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        ASSERT_EQ(w.binding->pieces.size(), 1u);
        EXPECT_EQ(w.binding->pieces[0].channels, 2u); // the layout's channels, always
        for (uint32_t ch = 0; ch < c.out_channels && c.output_ports > 0; ++ch) {
            // A channel without input is processed as silence, and with gain 1 and offset 0 it
            // stays 0. The third output of the last case has an input of its own and is expected
            // to carry it unchanged: 30, 31 and so on, although the binding is given only two
            // channels.
            const bool has_input = c.input_ports > 0 && ch < c.in_channels;
            for (uint32_t i = 0; i < 64; ++i) {
                const float expected =
                    has_input ? 10.0f * static_cast<float>(ch + 1) + static_cast<float>(i) : 0.0f;
                ASSERT_FLOAT_EQ(audio.output[ch][i], expected) << "channel " << ch;
            }
        }
    }
}

TEST(ClapWrapper, MonoLayoutProcessesOneChannel) {
    Wrapped w;
    const auto* configs = w.ext<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE(configs, nullptr);
    // The layout is chosen before activation, because the CLAP port configuration may only change
    // while the plugin is inactive. The host still passes stereo buffers below, so the channel
    // count of 1 must come from the selected layout.
    ASSERT_TRUE(configs->select(w.plugin, 1));
    ASSERT_TRUE(w.start(64));
    AudioBuffers audio(2, 2, 64, false);
    audio.input[0] = ramp(64, 1.0f);
    audio.input[1] = ramp(64, 1.0f);
    audio.process(w.plugin, nullptr, nullptr);
    ASSERT_EQ(w.binding->pieces.size(), 1u);
    EXPECT_EQ(w.binding->pieces[0].channels, 1u);
}

// Blocks longer than activation promised, with a channel missing, go through in pieces that the
// stand-in buffer holds.
TEST(ClapWrapper, OversizedBlockWithMissingChannelIsProcessedInPieces) {
    Wrapped w;
    ASSERT_TRUE(w.start(16));
    InputEvents events;
    events.param_value(40, GAIN_ID, 0.0);
    AudioBuffers audio(2, 1, 50, false);
    audio.input[0] = ramp(50, 1.0f);
    audio.input[1] = ramp(50, 1.0f);
    audio.process(w.plugin, &events, nullptr);
    uint32_t total = 0;
    for (const Piece& p : w.binding->pieces) {
        // The limit holds together with the split at the event, for instance as 16, 16, 8 and 10
        // frames. The test fixes only the upper bound and the sum, leaving the exact cuts open.
        EXPECT_LE(p.frames, 16u);
        total += p.frames;
    }
    EXPECT_EQ(total, 50u);
    // The event must keep its place across the pieces: sample 39 gives 40 * 1, sample 40 gives 41
    // * 0.
    EXPECT_FLOAT_EQ(audio.output[0][39], 40.0f);
    EXPECT_FLOAT_EQ(audio.output[0][40], 0.0f);
}

TEST(ClapWrapper, ProcessBeforeActivationIsAnError) {
    Wrapped w;
    AudioBuffers audio(2, 2, 8, true);
    EXPECT_EQ(audio.process(w.plugin, nullptr, nullptr), CLAP_PROCESS_ERROR);
    // The refusal has to come before the binding is called.
    EXPECT_TRUE(w.binding->pieces.empty());
}

TEST(ClapWrapper, FlushAppliesEventsOutsideProcessing) {
    Wrapped w;
    const auto* params = w.ext<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    InputEvents events;
    events.param_value(0, GAIN_ID, 0.75);
    events.param_value(0, 4242, 0.0);
    // The plugin is not activated here, and the output list is null: flush must apply the input
    // events anyway and skip the unknown id.
    params->flush(w.plugin, events.clap(), nullptr);
    double value = 0.0;
    ASSERT_TRUE(params->get_value(w.plugin, GAIN_ID, &value));
    // Values cross the interface normalized; the plain gain would be 1.5.
    EXPECT_DOUBLE_EQ(value, 0.75);
}

// The host's side of the edit context: queued from another thread, requested as a flush while
// not processing, delivered in order by flush or the next process.
TEST(ClapWrapper, EditorEditsReachTheHost) {
    Wrapped w;
    const auto* params = w.ext<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_NE(w.binding->link, nullptr);
    std::thread editor([&] {
        w.binding->link->begin_edit(GAIN_ID);
        w.binding->link->set_normalized(GAIN_ID, 0.3);
        w.binding->link->end_edit(GAIN_ID);
        w.binding->link->set_normalized(4242, 0.1); // names no parameter: nothing queued
    });
    editor.join();
    // One request for each of the three queued edits. The edit of the unknown id must not add a
    // fourth.
    EXPECT_EQ(w.host.flush_requests.load(), 3);
    double value = 0.0;
    ASSERT_TRUE(params->get_value(w.plugin, GAIN_ID, &value));
    EXPECT_FLOAT_EQ(static_cast<float>(value), 0.3f); // applied at once

    OutputEvents out;
    // An event the host refuses has to stay queued, and those it took must not be sent again. The
    // output list keeps growing over both calls, so a repeated event would make the total exceed
    // 3.
    out.capacity = 2; // the host takes two now, the rest next time
    params->flush(w.plugin, nullptr, out.clap());
    ASSERT_EQ(out.events().size(), 2u);
    out.capacity.reset();
    params->flush(w.plugin, nullptr, out.clap());
    ASSERT_EQ(out.events().size(), 3u);
    const uint16_t types[] = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                              CLAP_EVENT_PARAM_GESTURE_END};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out.events()[i].type, types[i]);
        EXPECT_EQ(out.events()[i].param_id, GAIN_ID);
    }
    EXPECT_FLOAT_EQ(static_cast<float>(out.events()[1].value), 0.3f);

    // While processing runs, the next block carries the edit and no flush is asked for; the
    // block already hears the edited value.
    ASSERT_TRUE(w.start());
    // The count is compared with its state just before the edit, so the requests made earlier do
    // not matter.
    const int before = w.host.flush_requests.load();
    w.binding->link->set_normalized(OFFSET_ID, 0.75);
    EXPECT_EQ(w.host.flush_requests.load(), before);
    OutputEvents block_out;
    AudioBuffers audio(2, 2, 8, true);
    audio.process(w.plugin, nullptr, &block_out);
    ASSERT_EQ(block_out.events().size(), 1u);
    EXPECT_EQ(block_out.events()[0].param_id, OFFSET_ID);
    EXPECT_DOUBLE_EQ(block_out.events()[0].value, 0.75);
    // The gain edit of 0.3 is still in force after activation, as plain 0.6; the offset 0.75
    // becomes 2 * 0.75 - 1 = 0.5.
    EXPECT_FLOAT_EQ(audio.result(0)[0], 0.5f); // 0 * 0.6 + 0.5
}

// One thread pushes and one pops, with the id serving as a sequence number. 20000 entries through
// a queue of 64 force it to wrap around hundreds of times, and a lost, doubled or reordered entry
// breaks the count.
TEST(ClapWrapper, EditQueueKeepsOrderUnderConcurrentUse) {
    EditQueue<64> queue;
    constexpr uint32_t N = 20000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < N;) {
            // A push into a full queue returns false and stores nothing, so the same number is
            // tried again.
            if (queue.push({EditEvent::Kind::value, i, 0.0})) {
                ++i;
            }
        }
    });
    uint32_t expected = 0;
    while (expected < N) {
        // front() gives null while the queue is empty and otherwise leaves the entry in place; it
        // must be read before pop() releases the slot to the producer.
        if (const EditEvent* e = queue.front()) {
            ASSERT_EQ(e->id, expected);
            queue.pop();
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(queue.empty());
}

TEST(ClapWrapper, StateFramingAroundTheBindingsDocument) {
    Wrapped w;
    const auto* state = w.ext<clap_plugin_state>(CLAP_EXT_STATE);
    ASSERT_NE(state, nullptr);
    MemoryOStream out(3);
    ASSERT_TRUE(state->save(w.plugin, out.clap()));
    // The frame is an eight-byte length, lowest byte first, followed by the binding's text.
    // "document" has 8 letters, so the frame is 16 bytes long.
    const std::vector<uint8_t> expected = {8,   0,   0,   0,   0,   0,   0,   0,
                                           'd', 'o', 'c', 'u', 'm', 'e', 'n', 't'};
    EXPECT_EQ(out.bytes, expected);

    MemoryIStream in(out.bytes, 3);
    EXPECT_TRUE(state->load(w.plugin, in.clap()));
    // Without its last byte the frame still announces 8 bytes but holds 7. The load must fail
    // before anything is handed over, so that a damaged state cannot be applied in part.
    MemoryIStream cut(std::vector<uint8_t>(out.bytes.begin(), out.bytes.end() - 1));
    EXPECT_FALSE(state->load(w.plugin, cut.clap()));
    ASSERT_EQ(w.binding->loaded.size(), 1u); // the cut stream never reached the binding
    EXPECT_EQ(w.binding->loaded[0], "document");

    MemoryOStream failing;
    failing.fail_after = 5;
    // A stream that gives out partway must turn into a failed save, or the host would keep an
    // incomplete state as a good one.
    EXPECT_FALSE(state->save(w.plugin, failing.clap()));
}

// Most checks pass one bad argument among otherwise valid ones, so a refusal can be traced to that
// argument.
TEST(ClapWrapper, NullArgumentsAreRefused) {
    Wrapped w;
    const clap_plugin* p = w.plugin;
    EXPECT_EQ(p->get_extension(nullptr, CLAP_EXT_PARAMS), nullptr);
    EXPECT_EQ(p->get_extension(p, nullptr), nullptr);
    EXPECT_FALSE(p->activate(nullptr, 48000.0, 1, 64));
    EXPECT_EQ(p->process(p, nullptr), CLAP_PROCESS_ERROR);

    const auto* params = w.ext<clap_plugin_params>(CLAP_EXT_PARAMS);
    double v = 0.0;
    char text[16];
    EXPECT_EQ(params->count(p), 2u);
    EXPECT_EQ(params->count(nullptr), 0u);
    EXPECT_FALSE(params->get_info(p, 0, nullptr));
    EXPECT_FALSE(params->get_value(p, GAIN_ID, nullptr));
    EXPECT_FALSE(params->value_to_text(p, GAIN_ID, 0.5, nullptr, 16));
    // A capacity of 0 leaves no room even for the terminating zero, so it is refused like a null
    // buffer.
    EXPECT_FALSE(params->value_to_text(p, GAIN_ID, 0.5, text, 0));
    EXPECT_FALSE(params->text_to_value(p, GAIN_ID, nullptr, &v));
    EXPECT_FALSE(params->text_to_value(p, GAIN_ID, "1", nullptr));
    // flush returns nothing; the check is that the call comes back at all.
    params->flush(nullptr, nullptr, nullptr);

    const auto* ports = w.ext<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    EXPECT_FALSE(ports->get(p, 0, true, nullptr));
    const auto* configs = w.ext<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    EXPECT_FALSE(configs->get(p, 0, nullptr));
    EXPECT_FALSE(configs->select(nullptr, 0));
    const auto* state = w.ext<clap_plugin_state>(CLAP_EXT_STATE);
    EXPECT_FALSE(state->save(p, nullptr));
    EXPECT_FALSE(state->load(p, nullptr));
    EXPECT_FALSE(state->save(nullptr, MemoryOStream().clap()));
    const auto* render = w.ext<clap_plugin_render>(CLAP_EXT_RENDER);
    EXPECT_FALSE(render->set(nullptr, CLAP_RENDER_OFFLINE));
}

} // namespace
