// The wrapper's audio-thread calls allocate nothing: process with timed values and modulation,
// queued editor edits going out, separate or shared buffers, a missing output channel (scratch)
// and a block longer than the scratch, and params.flush while processing.

#include "tests/clap/fake_binding.h"
#include "tests/support/counting_allocator.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace pv::clap;
using namespace pv::clap::test;

// Fixed-size event lists, so that the host side of the test allocates nothing either.
struct FixedInput {
    std::array<clap_event_param_value, 3> values{};
    clap_event_param_mod mod{};
    std::array<const clap_event_header*, 4> order{};
    clap_input_events list{this, &FixedInput::size, &FixedInput::get};

    static uint32_t size(const clap_input_events*) { return 4; }
    static const clap_event_header* get(const clap_input_events* l, uint32_t i) {
        return static_cast<FixedInput*>(l->ctx)->order[i];
    }
};

struct FixedOutput {
    uint32_t pushed = 0;
    clap_output_events list{this, &FixedOutput::try_push};
    static bool try_push(const clap_output_events* l, const clap_event_header*) {
        ++static_cast<FixedOutput*>(l->ctx)->pushed;
        return true;
    }
};

clap_event_param_value value_event(uint32_t time, clap_id id, double value) {
    clap_event_param_value e{};
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    return e;
}

TEST(ClapWrapperRealtime, AudioThreadCallsAllocateNothing) {
    constexpr uint32_t FRAMES = 512;
    Wrapped w;
    ASSERT_TRUE(w.start(FRAMES));
    w.binding->pieces.reserve(100000);
    const auto* params = w.ext<clap_plugin_params>(CLAP_EXT_PARAMS);

    std::vector<float> in_l(2 * 8192), in_r(2 * 8192), out_l(2 * 8192), out_r(2 * 8192);
    std::array<float*, 2> ins{in_l.data(), in_r.data()};
    std::array<float*, 2> outs{out_l.data(), out_r.data()};
    std::array<float*, 2> one_out{out_l.data(), nullptr};
    clap_audio_buffer in{ins.data(), nullptr, 2, 0, 0};
    clap_audio_buffer out{outs.data(), nullptr, 2, 0, 0};
    FixedInput events;
    FixedOutput sent;

    std::size_t allocations = 0;
    {
        pv::test::AllocationScope scope;
        for (uint32_t block = 0; block < 120; ++block) {
            const double phase = static_cast<double>(block % 10) / 10.0;
            // Editor edits from this thread stand in for the editor's; they leave in process.
            w.binding->link->begin_edit(GAIN_ID);
            w.binding->link->set_normalized(GAIN_ID, phase);
            w.binding->link->end_edit(GAIN_ID);

            events.values[0] = value_event(block % FRAMES, GAIN_ID, 2.0 * phase);
            events.values[1] = value_event(37, OFFSET_ID, 1.0 - phase);
            events.values[2] = value_event(9000, GAIN_ID, phase); // past the block
            events.mod = {};
            events.mod.header = {sizeof(events.mod), 200, CLAP_CORE_EVENT_SPACE_ID,
                                 CLAP_EVENT_PARAM_MOD, 0};
            events.mod.param_id = OFFSET_ID;
            events.mod.amount = phase - 0.5;
            // Out of time order now and then.
            events.order = {&events.values[block % 2].header, &events.values[1 - block % 2].header,
                            &events.mod.header, &events.values[2].header};

            const bool scratch = block % 3 != 0; // and a long block with scratch goes in pieces
            const bool long_block = block % 3 == 2;
            out.data32 = scratch ? one_out.data() : outs.data();
            clap_process p{};
            p.steady_time = -1;
            p.frames_count = long_block ? 2 * 8192 : FRAMES;
            p.audio_inputs = block % 2 == 0 ? &in : &out; // separate, or shared with the output
            p.audio_outputs = &out;
            p.audio_inputs_count = 1;
            p.audio_outputs_count = 1;
            p.in_events = &events.list;
            p.out_events = &sent.list;
            ASSERT_EQ(w.plugin->process(w.plugin, &p), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
            if (block % 10 == 0) {
                params->flush(w.plugin, &events.list, &sent.list);
            }
        }
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(sent.pushed, 3u * 120u);              // every edit went out
    EXPECT_GT(w.binding->pieces.size(), 4u * 120u); // split at the events
}

} // namespace
