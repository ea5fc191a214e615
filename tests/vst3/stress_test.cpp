// The built module through its VST3 entry with every thread busy at once: the audio thread
// processes blocks of varying length with automation (and parameter flushes without audio), the
// GUI thread saves, loads, reads and sets every parameter, and the editor's view runs in a real
// window on the host's run loop, taking clicks and drags as X events. Under ThreadSanitizer a
// data race ends the test.

#if PV_HAVE_X11_TESTS

#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/platform/support/editor_user.h"
#include "tests/vst3/fixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace pv::vst3_test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using test::AudioPause;
using test::AudioReport;
using test::Dice;
using test::MainThread;

std::vector<ParamID> ids_of(vst3_host::PluginInstance& plugin) {
    std::vector<ParamID> ids;
    const int32 n = plugin.controller->getParameterCount();
    for (int32 i = 0; i < n; ++i) {
        ParameterInfo info{};
        if (plugin.controller->getParameterInfo(i, info) == kResultOk) {
            ids.push_back(info.id);
        }
    }
    return ids;
}

std::string save(vst3_host::PluginInstance& plugin) {
    vst3_host::MemoryStream out;
    return plugin.component->getState(&out) == kResultOk ? out.bytes() : std::string();
}

bool load(vst3_host::PluginInstance& plugin, const std::string& bytes) {
    vst3_host::MemoryStream in(bytes);
    return plugin.component->setState(&in) == kResultOk;
}

// One block of automation: a few parameters, each with points in time order.
void add_changes(Dice& dice, const std::vector<ParamID>& ids, int32 frames,
                 vst3_host::ParameterChanges& changes) {
    changes.clear();
    const uint32_t count = dice.below(6);
    for (uint32_t i = 0; i < count; ++i) {
        const ParamID id = ids[dice.below(static_cast<uint32_t>(ids.size()))];
        int32 offset = 0;
        for (uint32_t k = dice.below(3) + 1; k > 0; --k) {
            changes.add(id, offset, dice.between(0.0, 1.0));
            offset = std::min(frames, offset + 1 + static_cast<int32>(dice.below(64)));
        }
    }
}

// The host's audio thread: processing, now and then a call without audio that only flushes
// parameters, and a stop around the GUI thread's activation cycle.
AudioReport run_audio(vst3_host::PluginInstance& plugin, const std::vector<ParamID>& ids,
                      const std::atomic<bool>& stop, AudioPause& pause,
                      const std::atomic<int32>& max_frames) {
    AudioReport report;
    Dice dice(7);
    vst3_host::ParameterChanges changes;
    plugin.processor->setProcessing(true);
    while (!stop.load()) {
        if (pause.wanted()) {
            plugin.processor->setProcessing(false);
            pause.park();
            plugin.processor->setProcessing(true);
        }
        const auto frames =
            static_cast<int32>(test::block_length(dice, static_cast<uint32_t>(max_frames.load())));
        add_changes(dice, ids, frames, changes);
        vst3_host::ProcessBlock block(2, frames, dice.one_in(2));
        for (auto& channel : block.input) {
            for (float& x : channel) {
                x = static_cast<float>(dice.between(-0.5, 0.5));
            }
        }
        report.refused += block.process(*plugin.processor, &changes) == kResultOk ? 0 : 1;
        for (std::size_t c = 0; c < 2; ++c) {
            report.not_finite +=
                test::count_not_finite(block.result(c).data(), static_cast<uint32_t>(frames));
        }
        ++report.blocks;
    }
    plugin.processor->setProcessing(false);
    return report;
}

// What a host's generic editor and its automation lanes do on the GUI thread: every value and
// its text, the text read back, and now and then a value set from the controller side.
void read_every_parameter(Dice& dice, vst3_host::PluginInstance& plugin,
                          const std::vector<ParamID>& ids) {
    IEditController& c = *plugin.controller;
    for (int32 i = 0; i < static_cast<int32>(ids.size()); ++i) {
        ParameterInfo info{};
        c.getParameterInfo(i, info);
        const ParamValue value = c.getParamNormalized(ids[i]);
        String128 text{};
        if (c.getParamStringByValue(ids[i], value, text) == kResultOk) {
            ParamValue back = 0.0;
            c.getParamValueByString(ids[i], text, back);
        }
        c.normalizedParamToPlain(ids[i], value);
        if (dice.one_in(30)) {
            c.setParamNormalized(ids[i], dice.between(0.0, 1.0));
        }
    }
}

TEST_F(Vst3Test, StressEveryThreadBusyAtOnce) {
    ASSERT_TRUE(test::xvfb().ok()) << test::xvfb().error();
    test::X11Parent parent(1400, 900);
    ASSERT_TRUE(parent.ok());
    const std::vector<ParamID> ids = ids_of(*plugin);
    ASSERT_EQ(ids.size(), 90u);
    vst3_host::RecordingHandler handler;
    ASSERT_EQ(plugin->controller->setComponentHandler(&handler), kResultOk);

    std::atomic<int32> max_frames{512};
    ASSERT_EQ(plugin->setup(48000.0, max_frames), kResultOk);
    ASSERT_EQ(plugin->component->setActive(true), kResultOk);

    vst3_host::HostFrame frame;
    IPtr<IPlugView> view = owned(plugin->controller->createView("editor"));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    void* const parent_window = reinterpret_cast<void*>(static_cast<uintptr_t>(parent.window()));
    ASSERT_EQ(view->attached(parent_window, kPlatformTypeX11EmbedWindowID), kResultOk);

    std::atomic<bool> stop{false};
    AudioPause pause;
    AudioReport audio;
    std::thread audio_thread([&] { audio = run_audio(*plugin, ids, stop, pause, max_frames); });

    test::EditorUser user(parent, [&view] {
        ViewRect r;
        view->getSize(&r);
        return test::EditorUser::Size{r.getWidth(), r.getHeight()};
    });
    MainThread<std::string> main;
    main.run_loop = [&] { frame.pump(); };
    main.user = [&](Dice& dice) { user.step(dice); };
    main.user_idle = [&] { return user.idle(); };
    main.save = [&] { return save(*plugin); };
    main.load = [&](const std::string& bytes) { return load(*plugin, bytes); };
    main.read_parameters = [&](Dice& dice) { read_every_parameter(dice, *plugin, ids); };
    main.reopen_editor = [&] {
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(view->attached(parent_window, kPlatformTypeX11EmbedWindowID), kResultOk);
    };
    main.reactivate = [&](Dice& dice) {
        // Set up again while inactive: a port layout, another rate and longer blocks.
        EXPECT_EQ(plugin->component->setActive(false), kResultOk);
        SpeakerArrangement layout = dice.one_in(2) ? SpeakerArr::kMono : SpeakerArr::kStereo;
        EXPECT_EQ(plugin->processor->setBusArrangements(&layout, 1, &layout, 1), kResultOk);
        max_frames = 1024;
        EXPECT_EQ(plugin->setup(44100.0, max_frames), kResultOk);
        EXPECT_EQ(plugin->component->setActive(true), kResultOk);
    };
    const auto report = main.run(pause);
    stop = true;
    audio_thread.join();
    EXPECT_EQ(view->removed(), kResultOk);
    view = nullptr;
    EXPECT_EQ(plugin->component->setActive(false), kResultOk);
    main.expect_clean(audio, report,
                      std::count_if(handler.calls.begin(), handler.calls.end(),
                                    [](const auto& call) { return call.kind == 'p'; }));
    plugin->controller->setComponentHandler(nullptr);
}

} // namespace
} // namespace pv::vst3_test

#endif
