// The built library through its CLAP entry with every thread busy at once: the audio thread
// processes blocks of varying length with automation and modulation, the main thread saves,
// loads, reads every parameter and flushes, and the editor runs in a real window on a private X
// server, taking clicks and drags as X events. Under ThreadSanitizer a data race ends the test.

#include "tests/platform/support/editor_user.h"
#include "tests/support/stress.h"
#include "tools/clap_host/host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pv::clap;
using namespace pv::clap_host;
using pv::test::AudioPause;
using pv::test::AudioReport;
using pv::test::Dice;
using pv::test::MainThread;
using pv::test::X11Parent;

struct ParamFacts {
    clap_id id;
    double max;
};

std::vector<ParamFacts> facts_of(const Instance& instance) {
    std::vector<ParamFacts> out;
    const uint32_t n = instance.params()->count(instance.plugin());
    for (uint32_t i = 0; i < n; ++i) {
        if (const auto info = param_info(instance, i)) {
            out.push_back({info->id, info->max_value});
        }
    }
    return out;
}

std::vector<uint8_t> save(const Instance& instance) {
    MemoryOStream out;
    if (!instance.state()->save(instance.plugin(), out.clap())) {
        return {};
    }
    return out.bytes;
}

bool load(const Instance& instance, std::vector<uint8_t> bytes) {
    MemoryIStream in(std::move(bytes));
    return instance.state()->load(instance.plugin(), in.clap());
}

// One block of automation and modulation on random parameters, at random times in the block.
void add_events(Dice& dice, const std::vector<ParamFacts>& params, uint32_t frames,
                InputEvents& events) {
    events.clear();
    const uint32_t count = dice.below(9);
    for (uint32_t i = 0; i < count; ++i) {
        const ParamFacts& p = params[dice.below(static_cast<uint32_t>(params.size()))];
        const uint32_t time = frames > 0 ? dice.below(frames) : 0;
        if (dice.one_in(2)) {
            events.param_value(time, p.id, dice.between(0.0, p.max));
        } else {
            events.param_mod(time, p.id, dice.between(-0.5, 0.5) * p.max);
        }
    }
}

// The host's audio thread: processing, with now and then a flush or a reset between blocks, and
// a stop around the main thread's activation cycle.
// Value edits among the events the plug-in sent.
uint64_t value_edits(const OutputEvents& out) {
    uint64_t n = 0;
    for (const OutputEvents::Event& e : out.events()) {
        n += e.type == CLAP_EVENT_PARAM_VALUE ? 1 : 0;
    }
    return n;
}

AudioReport run_audio(const Instance& instance, const std::vector<ParamFacts>& params,
                      const std::atomic<bool>& stop, AudioPause& pause,
                      const std::atomic<uint32_t>& max_frames, std::atomic<uint64_t>& edits) {
    AudioReport report;
    Dice dice(7);
    const clap_plugin* p = instance.plugin();
    const auto* params_ext = instance.params();
    InputEvents in;
    OutputEvents out;
    p->start_processing(p);
    while (!stop.load()) {
        if (pause.wanted()) {
            p->stop_processing(p);
            pause.park();
            p->start_processing(p);
        }
        const uint32_t frames = pv::test::block_length(dice, max_frames.load());
        add_events(dice, params, frames, in);
        edits += value_edits(out);
        out.clear();
        if (dice.one_in(16)) {
            params_ext->flush(p, in.clap(), out.clap());
            continue;
        }
        if (dice.one_in(64)) {
            p->reset(p);
        }
        AudioBuffers audio(2, 2, frames, dice.one_in(2));
        for (auto& channel : audio.input) {
            for (float& x : channel) {
                x = static_cast<float>(dice.between(-0.5, 0.5));
            }
        }
        const int32_t status = audio.process(instance, &in, &out);
        report.refused += status == CLAP_PROCESS_ERROR ? 1 : 0;
        for (uint32_t c = 0; c < 2; ++c) {
            report.not_finite += pv::test::count_not_finite(audio.result(c).data(), frames);
        }
        ++report.blocks;
    }
    edits += value_edits(out);
    p->stop_processing(p);
    return report;
}

// Every parameter's value and its text, and the text read back, as a host's generic editor does.
void read_every_parameter(const Instance& instance, const std::vector<ParamFacts>& params) {
    for (uint32_t i = 0; i < params.size(); ++i) {
        param_info(instance, i);
        const std::optional<double> value = param_value(instance, params[i].id);
        if (!value) {
            ADD_FAILURE() << "no value for parameter " << params[i].id;
            continue;
        }
        if (const auto text = value_to_text(instance, params[i].id, *value)) {
            text_to_value(instance, params[i].id, *text);
        }
    }
}

class ClapStress : public ::testing::TestWithParam<bool> {};

TEST_P(ClapStress, EveryThreadBusyAtOnce) {
    const bool host_loop = GetParam(); // false: the editor runs its frames on a thread of its own
    ASSERT_TRUE(pv::test::xvfb().ok()) << pv::test::xvfb().error();
    X11Parent parent(1400, 900);
    ASSERT_TRUE(parent.ok());
    std::string error;
    auto library = Library::open(PV_PLUGIN_LIBRARY, error);
    ASSERT_TRUE(library) << error;
    Host host;
    host.offer_timer_support = host_loop;
    host.offer_fd_support = host_loop;
    Instance instance(*library, host, PV_CLAP_ID);
    ASSERT_TRUE(instance.valid());
    const clap_plugin* p = instance.plugin();
    const auto* gui = instance.extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    const std::vector<ParamFacts> params = facts_of(instance);
    ASSERT_EQ(params.size(), 90u);

    std::atomic<uint32_t> max_frames{512};
    ASSERT_TRUE(instance.activate(48000.0, 1, max_frames));
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.window();
    ASSERT_TRUE(gui->set_parent(p, &window));
    // Without the host's loop a second instance's editor runs on a thread of its own as well:
    // two editor threads then share what is process-wide (the toolkit's current context, the
    // FFT planner, the GL driver) while the first editor is used.
    X11Parent other_parent(1000, 600);
    Instance other(*library, host, PV_CLAP_ID);
    ASSERT_TRUE(other.valid());
    const auto* other_gui = other.extension<clap_plugin_gui>(CLAP_EXT_GUI);
    clap_window other_window{};
    other_window.api = CLAP_WINDOW_API_X11;
    other_window.x11 = other_parent.window();
    if (!host_loop) {
        ASSERT_TRUE(other_gui->create(other.plugin(), CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(other_gui->set_parent(other.plugin(), &other_window));
    }

    std::atomic<bool> stop{false};
    AudioPause pause;
    AudioReport audio;
    std::atomic<uint64_t> edits{0}; // value edits the host heard from the editor
    std::thread audio_thread(
        [&] { audio = run_audio(instance, params, stop, pause, max_frames, edits); });

    pv::test::EditorUser user(parent, [gui, p] {
        uint32_t w = 0, h = 0;
        gui->get_size(p, &w, &h);
        return pv::test::EditorUser::Size{static_cast<int>(w), static_cast<int>(h)};
    });
    MainThread<std::vector<uint8_t>> main;
    if (host_loop) {
        main.run_loop = [&] { host.run_loop_once(p); };
    }
    main.user = [&](Dice& dice) { user.step(dice); };
    main.user_idle = [&] { return user.idle(); };
    main.save = [&] { return save(instance); };
    main.load = [&](const std::vector<uint8_t>& bytes) { return load(instance, bytes); };
    main.read_parameters = [&](Dice&) { read_every_parameter(instance, params); };
    main.reopen_editor = [&] {
        gui->destroy(p);
        EXPECT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE(gui->set_parent(p, &window));
    };
    main.reactivate = [&](Dice& dice) {
        // Deactivated, the main thread may flush parameters itself and choose a port layout;
        // the new activation brings another rate and longer blocks.
        p->deactivate(p);
        InputEvents in;
        OutputEvents out;
        add_events(dice, params, 1, in);
        instance.params()->flush(p, in.clap(), out.clap());
        edits += value_edits(out);
        const auto* configs =
            instance.extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
        EXPECT_TRUE(configs->select(p, dice.below(configs->count(p))));
        max_frames = 1024;
        EXPECT_TRUE(p->activate(p, 44100.0, 1, max_frames));
    };
    const auto report = main.run(pause);
    stop = true;
    audio_thread.join();
    gui->destroy(p);
    other_gui->destroy(other.plugin());
    main.expect_clean(audio, report, edits);
}

INSTANTIATE_TEST_SUITE_P(Editor, ClapStress, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "HostLoop" : "OwnThread"; });

} // namespace
