#include "framework/process/driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/process/flush_to_zero.h"
#include "tests/process/fake_plugin.h"

namespace pv::test {
namespace {

// The glide lengths expected below follow from these rates: 720 steps at 48000 Hz are 15 ms, and
// 15 ms at 44100 Hz are 661.5 steps, expected as 662.
constexpr AudioSettings kSettings48k{48000.0f, 32, 512, ProcessMode::realtime};
constexpr AudioSettings kSettings44k{44100.0f, 1, 1024, ProcessMode::offline};

// Normalized gain values of the fake's -18..18 dB range.
constexpr float kMinus9 = 0.25f, kZero = 0.5f, kPlus9 = 0.75f, kPlus18 = 1.0f;

struct ExpectedPiece {
    uint32_t frames;
    float gain;
    bool on = false;
    int32_t mode = 0;
};

// Events are pushed in the order listed, which is not always the order of their offsets. In the
// modulation case 0.5 + 0.25 gives 0.75, so 9 dB; the later 0.0 replaces the 0.25 instead of
// adding to it, which brings back 0 dB.
struct SplitCase {
    std::string name;
    uint32_t frames;
    std::vector<ParamEvent> events;
    std::vector<ExpectedPiece> pieces;
    float gain_after; // events at or past the end govern from the next block on
};

// A piece runs from one distinct offset to the next, and a value holds from its event's own sample
// on. Events at 50 and 200 in 256 frames give pieces of 50, 150 and 56. Two events at 200 make one
// cut, and the one pushed last wins.
TEST(ProcessDriverSplit, PiecesStartAtEveryDistinctEventOffset) {
    const uint32_t g = FakePlugin::gain_index;
    const std::vector<SplitCase> cases = {
        {"change at 100 of 256", 256, {value_event(100, g, kPlus9)}, {{100, 0}, {156, 9}}, 9},
        {"no events", 64, {}, {{64, 0}}, 0},
        {"same offset twice, later push wins",
         256,
         {value_event(64, g, kMinus9), value_event(64, g, kPlus9)},
         {{64, 0}, {192, 9}},
         9},
        {"offset 0 applies before the first piece",
         256,
         {value_event(0, g, kMinus9), value_event(32, g, kZero), value_event(200, g, kPlus18)},
         {{32, -9}, {168, 0}, {56, 18}},
         18},
        {"last sample is a piece of one",
         256,
         {value_event(255, g, kPlus9)},
         {{255, 0}, {1, 9}},
         9},
        {"at and past the end: after the last piece",
         256,
         {value_event(256, g, kMinus9), value_event(300, g, kPlus18)},
         {{256, 0}},
         18},
        {"pushed out of order, equal offsets keep push order",
         256,
         {value_event(200, g, kPlus9), value_event(50, g, kMinus9), value_event(200, g, kPlus18)},
         {{50, 0}, {150, -9}, {56, 18}},
         18},
        {"modulation offsets move the current value",
         256,
         {value_event(0, g, kZero), modulation_event(20, g, 0.25f), modulation_event(40, g, 0.0f)},
         {{20, 0}, {20, 9}, {216, 0}},
         0},
        {"bool and enum changes split too",
         256,
         {value_event(10, FakePlugin::on_index, 1.0f),
          value_event(20, FakePlugin::mode_index, 0.5f)},
         {{10, 0, false, 0}, {10, 0, true, 0}, {236, 0, true, 1}},
         0},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        for (const ParamEvent& e : c.events) {
            // True means that the event got a place at its own sample, not just that its value was
            // kept.
            EXPECT_TRUE(driver.push_event(e));
        }
        StereoBuffer buffer(c.frames);
        driver.process(buffer.channels.data(), 2, c.frames);

        // Fatal on a mismatch, since the loop below indexes both lists with one counter.
        ASSERT_EQ(plugin.pieces.size(), c.pieces.size());
        uint32_t start = 0;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const PieceRecord& got = plugin.pieces[i];
            EXPECT_EQ(got.frames, c.pieces[i].frames);
            EXPECT_EQ(got.channel_count, 2u);
            // The plug-in must work in the host's own memory, only moved forward: after a first
            // piece of 100 frames the second starts at left + 100.
            EXPECT_EQ(got.channels[0], buffer.left.data() + start);
            EXPECT_EQ(got.channels[1], buffer.right.data() + start);
            EXPECT_FLOAT_EQ(got.gain, c.pieces[i].gain);
            EXPECT_EQ(got.on, c.pieces[i].on);
            EXPECT_EQ(got.mode, c.pieces[i].mode);
            start += got.frames;
        }
        EXPECT_EQ(start, c.frames);
        EXPECT_FLOAT_EQ(plugin.gain.plain(), c.gain_after);

        // The events were used up: the next block is one piece with nothing new.
        plugin.pieces.clear();
        driver.process(buffer.channels.data(), 2, c.frames);
        EXPECT_EQ(plugin.piece_lengths(), std::vector<uint32_t>{c.frames});
    }
}

// The plug-in gets at most two channels, and only those before the first null pointer. A count
// without an array becomes zero, so a plug-in can use every channel it is told about.
TEST(ProcessDriverSplit, ChannelsHandedOnAsTheHostGaveThem) {
    StereoBuffer buffer(32);
    float* one_missing[2] = {buffer.left.data(), nullptr};
    float* three[3] = {buffer.left.data(), buffer.right.data(), buffer.right.data()};
    struct Case {
        const char* name;
        float* const* channels;
        uint32_t count;
        uint32_t expected_count;
    } const cases[] = {
        {"none", nullptr, 0, 0},
        {"mono", buffer.channels.data(), 1, 1},
        {"stereo", buffer.channels.data(), 2, 2},
        {"a third channel is not handed on", three, 3, 2},
        {"a count without an array", nullptr, 2, 0},
        {"a missing second channel", one_missing, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        // This event cuts the block in two so that the pointer advance is tested too. The cut must
        // come even when there are no channels, because parameters still have to move.
        driver.push_event(value_event(10, FakePlugin::gain_index, kPlus9));
        driver.process(c.channels, c.count, 32);
        ASSERT_EQ(plugin.piece_lengths(), (std::vector<uint32_t>{10, 22}));
        for (const PieceRecord& p : plugin.pieces) {
            EXPECT_EQ(p.channel_count, c.expected_count);
        }
        if (c.expected_count > 0) {
            EXPECT_EQ(plugin.pieces[1].channels[0], buffer.left.data() + 10);
        }
        EXPECT_FLOAT_EQ(plugin.pieces[1].gain, 9.0f);
    }
}

// In a longer block an event at the block's length applies after the last piece. Here offset 0
// equals the length, yet it still applies before the piece: the start of the block takes
// precedence.
TEST(ProcessDriverSplit, ZeroFrameBlockIsOnePieceAndAppliesItsEvents) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    driver.push_event(value_event(0, FakePlugin::gain_index, kPlus9));
    driver.push_event(value_event(5, FakePlugin::on_index, 1.0f));
    StereoBuffer buffer(0);
    driver.process(buffer.channels.data(), 2, 0);
    ASSERT_EQ(plugin.piece_lengths(), std::vector<uint32_t>{0});
    EXPECT_FLOAT_EQ(plugin.pieces[0].gain, 9.0f); // at its sample, before the piece
    EXPECT_FALSE(plugin.pieces[0].on);            // past the end, after it
    EXPECT_TRUE(plugin.on.plain());
}

TEST(ProcessDriverEvents, FlushAppliesEverythingWithoutProcessing) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    ASSERT_TRUE(driver.activate(kSettings48k));
    // Ordered by offset, the value pushed first is applied last, so the flush ends on -9 dB; in
    // push order it would end on 9.
    driver.push_event(value_event(900, FakePlugin::gain_index, kMinus9));
    driver.push_event(value_event(3, FakePlugin::gain_index, kPlus9)); // earlier: applied first
    driver.push_event(modulation_event(0, FakePlugin::mode_index, 0.5f));
    driver.flush_events();
    EXPECT_TRUE(plugin.pieces.empty());
    EXPECT_FLOAT_EQ(plugin.gain.plain(), -9.0f);
    // All 720 steps remain: the flush starts the glide, but no samples have been taken from it.
    EXPECT_EQ(plugin.gain.smoother().steps_left(), 720);
    EXPECT_EQ(plugin.mode.plain(), 1);

    // Nothing is left over for the next block.
    plugin.gain.set_normalized(kZero);
    StereoBuffer buffer(16);
    // A leftover event would split this block or move the gain away from the 0 dB just set.
    driver.process(buffer.channels.data(), 2, 16);
    EXPECT_EQ(plugin.piece_lengths(), std::vector<uint32_t>{16});
    EXPECT_FLOAT_EQ(plugin.gain.plain(), 0.0f);
}

// Bad events are refused when pushed, so they neither cut the block nor reach a parameter. A NaN
// or an infinity let through would otherwise end up in the value and its smoother.
TEST(ProcessDriverEvents, UnusableEventsAreIgnored) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    EXPECT_FALSE(driver.push_event(value_event(0, 5, kPlus9))); // no parameter at 5
    EXPECT_FALSE(driver.push_event(value_event(0, FakePlugin::gain_index, std::nanf(""))));
    EXPECT_FALSE(driver.push_event(
        modulation_event(0, FakePlugin::gain_index, std::numeric_limits<float>::infinity())));
    StereoBuffer buffer(16);
    driver.process(buffer.channels.data(), 2, 16);
    EXPECT_EQ(plugin.piece_lengths(), std::vector<uint32_t>{16});
    EXPECT_FLOAT_EQ(plugin.gain.plain(), 0.0f);
    EXPECT_FLOAT_EQ(plugin.gain.modulation(), 0.0f);
}

// A false from push_event has a second meaning here: the event lost its place in time, but its
// value is kept and applied after the last piece. Only the latest value and the latest modulation
// of a parameter survive, held apart from each other.
TEST(ProcessDriverEvents, PastCapacityTheLatestValuesApplyAtTheEnd) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    const uint32_t frames = 2 * ProcessDriver::event_capacity;
    for (uint32_t i = 0; i < ProcessDriver::event_capacity; ++i) {
        // One event per sample fills the queue exactly; all of these must still be accepted.
        ASSERT_TRUE(driver.push_event(value_event(i, FakePlugin::on_index, (i % 2) ? 1.0f : 0.0f)));
    }
    // These no longer fit at their sample; the last value and modulation of each must survive.
    EXPECT_FALSE(driver.push_event(value_event(frames - 10, FakePlugin::gain_index, kMinus9)));
    EXPECT_FALSE(driver.push_event(value_event(frames - 5, FakePlugin::gain_index, kPlus9)));
    EXPECT_FALSE(driver.push_event(modulation_event(frames - 5, FakePlugin::gain_index, 0.25f)));
    EXPECT_FALSE(driver.push_event(value_event(frames - 5, FakePlugin::mode_index, 1.0f)));

    StereoBuffer buffer(frames);
    driver.process(buffer.channels.data(), 2, frames);
    // One piece per timed offset (0 opens the first), plus the tail after the last one.
    EXPECT_EQ(plugin.pieces.size(), ProcessDriver::event_capacity);
    // The tail starts at the last timed offset. A capacity of 4 would mean 8 frames, events at 0
    // to 3, and pieces of 1, 1, 1 and 5, where 5 = 8 - 3.
    EXPECT_EQ(plugin.pieces.back().frames, frames - (ProcessDriver::event_capacity - 1));
    // Still 0 dB although the refused events lay inside the block: without a timed place they wait
    // for its end.
    EXPECT_FLOAT_EQ(plugin.pieces.back().gain, 0.0f);
    // The later value, 0.75, has replaced the 0.25 pushed before it; modulation is left out of
    // this reading.
    EXPECT_FLOAT_EQ(plugin.gain.unmodulated_plain(), 9.0f);
    EXPECT_FLOAT_EQ(plugin.gain.plain(), 18.0f); // 0.75 + 0.25 modulation
    EXPECT_EQ(plugin.mode.plain(), 2);

    // The spill-over slots are emptied with the block.
    plugin.gain.set_normalized(kZero);
    plugin.pieces.clear();
    // A slot that was not emptied would bring the 9 dB back after this block.
    driver.process(buffer.channels.data(), 2, 64);
    EXPECT_FLOAT_EQ(plugin.gain.unmodulated_plain(), 0.0f);
}

// ---- smoothing ----------------------------------------------------------------------------

enum class HostSetup { none, clap_activate, vst3_setup_only, vst3_activate };

// Brings the driver to a given stage the way each plug-in standard does: CLAP hands the settings
// over with the activation, VST3 stores them first and activates in a second call. A failed ASSERT
// leaves only this helper, so the calling test goes on.
void apply_setup(ProcessDriver& driver, HostSetup setup, const AudioSettings& settings) {
    switch (setup) {
    case HostSetup::none:
        break;
    case HostSetup::clap_activate:
        ASSERT_TRUE(driver.activate(settings));
        break;
    case HostSetup::vst3_setup_only:
        driver.store_audio_settings(settings);
        break;
    case HostSetup::vst3_activate:
        driver.store_audio_settings(settings);
        ASSERT_TRUE(driver.activate_with_stored_settings());
        break;
    }
}

// Without a sample rate the length of a glide is unknown, so the parameter takes its new value and
// the smoother is left alone. Stored settings are enough to start one, even before activation.
TEST(ProcessDriverSmoothing, GlidesStartOnlyOnceSettingsExist) {
    struct Case {
        const char* name;
        HostSetup setup;
        AudioSettings settings;
        int32_t expected_steps; // of the gain glide the event starts
    } const cases[] = {
        {"before any settings: no glide", HostSetup::none, kSettings48k, 0},
        {"after CLAP activation at 48 kHz", HostSetup::clap_activate, kSettings48k, 720},
        {"after CLAP activation at 44.1 kHz", HostSetup::clap_activate, kSettings44k, 662},
        {"VST3 settings alone suffice", HostSetup::vst3_setup_only, kSettings48k, 720},
        {"after VST3 activation", HostSetup::vst3_activate, kSettings44k, 662},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        apply_setup(driver, c.setup, c.settings);
        EXPECT_EQ(driver.glide_sample_rate().has_value(), c.setup != HostSetup::none);

        driver.push_event(value_event(0, FakePlugin::gain_index, kPlus9));
        StereoBuffer buffer(64);
        driver.process(buffer.channels.data(), 2, 64);
        ASSERT_EQ(plugin.pieces.size(), 1u);
        EXPECT_FLOAT_EQ(plugin.pieces[0].gain, 9.0f);
        // Recorded before the piece consumes any steps, so the full length is expected.
        EXPECT_EQ(plugin.pieces[0].gain_steps_left, c.expected_steps);
        if (c.expected_steps > 0) {
            EXPECT_EQ(plugin.gain.smoother().target(), 9.0f);
            // The glide is linear from 0 dB: 64 of 720 steps towards 9 dB reach 64 * 9 / 720 =
            // 0.8.
            EXPECT_NEAR(plugin.last_smoothed_gain, 64.0f * 9.0f / c.expected_steps, 1e-4f);
        } else {
            EXPECT_EQ(plugin.gain.smoother().target(), 0.0f); // untouched since construction
        }

        // Repeating the value the smoother already heads for does not restart the glide.
        plugin.pieces.clear();
        driver.push_event(value_event(0, FakePlugin::gain_index, kPlus9));
        driver.process(buffer.channels.data(), 2, 64);
        // The first block used 64 steps, so 720 becomes 656 and 662 becomes 598; a restart would
        // show the full length again. The max covers the case without a glide.
        EXPECT_EQ(plugin.pieces[0].gain_steps_left, std::max(c.expected_steps - 64, 0));
    }
}

TEST(ProcessDriverSmoothing, ValuesChangedOutsideTheDriverGlideFromTheNextBlock) {
    for (const bool with_settings : {false, true}) {
        SCOPED_TRACE(with_settings ? "after activation" : "before any settings");
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        if (with_settings) {
            ASSERT_TRUE(driver.activate(kSettings48k));
        }
        plugin.gain.set_normalized(kPlus9); // as an editor edit does, without the smoother
        plugin.freq.set_normalized(0.75f);
        driver.push_event(value_event(16, FakePlugin::on_index, 1.0f));
        StereoBuffer buffer(32);
        driver.process(buffer.channels.data(), 2, 32);
        ASSERT_EQ(plugin.pieces.size(), 2u);
        EXPECT_EQ(plugin.pieces[0].gain_steps_left, with_settings ? 720 : 0);
        EXPECT_EQ(plugin.freq.smoother().target(), with_settings ? plugin.freq.plain() : 0.0f);

        // A flush outside a block picks such changes up too.
        plugin.gain.set_normalized(kMinus9);
        driver.flush_events();
        EXPECT_EQ(plugin.gain.smoother().steps_left(), with_settings ? 720 : 0);

        // Blocks with no change between them skip the look at the values; an edit after such a
        // block still glides from the next one.
        driver.process(buffer.channels.data(), 2, 32);
        plugin.gain.set_normalized(kPlus9);
        plugin.pieces.clear();
        driver.process(buffer.channels.data(), 2, 32);
        EXPECT_EQ(plugin.pieces[0].gain_steps_left, with_settings ? 720 : 0);
        EXPECT_EQ(plugin.gain.smoother().target(), with_settings ? plugin.gain.plain() : 0.0f);
    }
}

// The smoother heads for the sum, 0.5 + 0.25 = 0.75 or 9 dB, while the value without modulation
// stays at 0 dB.
TEST(ProcessDriverSmoothing, ModulationGlidesTowardsTheModulatedValue) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    ASSERT_TRUE(driver.activate(kSettings48k));
    driver.push_event(modulation_event(0, FakePlugin::gain_index, 0.25f));
    StereoBuffer buffer(8);
    driver.process(buffer.channels.data(), 2, 8);
    EXPECT_EQ(plugin.pieces[0].gain_steps_left, 720);
    EXPECT_EQ(plugin.gain.smoother().target(), 9.0f);
    EXPECT_FLOAT_EQ(plugin.gain.unmodulated_plain(), 0.0f);
}

// Activation must put the smoothers straight onto the parameter values, so that audio does not
// begin with a glide from an old state.
TEST(ProcessDriverSmoothing, ActivationResetsEverySmootherToItsValue) {
    for (const HostSetup setup : {HostSetup::clap_activate, HostSetup::vst3_activate}) {
        SCOPED_TRACE(setup == HostSetup::clap_activate ? "CLAP" : "VST3");
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        // Values set before settings exist leave the smoothers at their construction state.
        driver.push_event(value_event(0, FakePlugin::gain_index, kPlus9));
        driver.push_event(value_event(0, FakePlugin::freq_index, 0.75f));
        StereoBuffer buffer(16);
        driver.process(buffer.channels.data(), 2, 16);
        // Makes sure that the smoother really lags behind its parameter; otherwise the activation
        // below would have nothing to correct.
        ASSERT_EQ(plugin.gain.smoother().current(), 0.0f);

        apply_setup(driver, setup, kSettings48k);
        for (const FloatParameter* p : {&plugin.gain, &plugin.freq, &plugin.thresh}) {
            EXPECT_EQ(p->smoother().current(), p->plain());
            EXPECT_EQ(p->smoother().target(), p->plain());
            EXPECT_EQ(p->smoother().steps_left(), 0);
        }

        // A glide in progress is cut short by the next activation.
        driver.push_event(value_event(0, FakePlugin::gain_index, kMinus9));
        driver.process(buffer.channels.data(), 2, 16);
        // After one block of 16 frames 704 of the 720 steps are left, so the next activation meets
        // an unfinished glide.
        ASSERT_GT(plugin.gain.smoother().steps_left(), 0);
        driver.deactivate();
        apply_setup(driver, setup, kSettings48k);
        EXPECT_EQ(plugin.gain.smoother().steps_left(), 0);
        EXPECT_EQ(plugin.gain.smoother().current(), -9.0f);
    }
}

// ---- lifecycle ------------------------------------------------------------------------------

TEST(ProcessDriverLifecycle, ActivationPreparesAndStoresSettingsPerStandard) {
    {
        SCOPED_TRACE("CLAP activate stores what it prepared with");
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        EXPECT_FALSE(driver.audio_settings().has_value());
        EXPECT_TRUE(driver.activate(kSettings44k));
        EXPECT_EQ(plugin.prepared, std::vector<AudioSettings>{kSettings44k});
        EXPECT_EQ(driver.audio_settings(), kSettings44k);
        driver.deactivate(); // keeps them
        EXPECT_EQ(driver.audio_settings(), kSettings44k);
        EXPECT_EQ(driver.glide_sample_rate(), 44100.0f);
        // Activation prepares the plug-in but does not clear its filter state; that belongs to the
        // start of processing and to reset().
        EXPECT_EQ(plugin.clears, 0);
    }
    {
        SCOPED_TRACE("a failed prepare stores nothing");
        FakePlugin plugin;
        plugin.prepare_answer = false;
        ProcessDriver driver(plugin);
        EXPECT_FALSE(driver.activate(kSettings48k));
        EXPECT_FALSE(driver.audio_settings().has_value());
        EXPECT_FALSE(driver.glide_sample_rate().has_value());
    }
    {
        SCOPED_TRACE("VST3 setActive needs the settings of setupProcessing");
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        plugin.gain.set_normalized(kPlus9);
        // Without stored settings the call must fail before it touches anything: no prepare, and
        // no smoother moved to the 9 dB set above.
        EXPECT_FALSE(driver.activate_with_stored_settings());
        EXPECT_TRUE(plugin.prepared.empty());
        EXPECT_EQ(plugin.gain.smoother().current(), 0.0f); // not reset either

        driver.store_audio_settings(kSettings48k);
        EXPECT_TRUE(plugin.prepared.empty()); // setup alone prepares nothing
        EXPECT_TRUE(driver.activate_with_stored_settings());
        // A second activation needs no new setup and prepares again, hence the two equal entries
        // below.
        EXPECT_TRUE(driver.activate_with_stored_settings());
        EXPECT_EQ(plugin.prepared, (std::vector<AudioSettings>{kSettings48k, kSettings48k}));
    }
}

TEST(ProcessDriverLifecycle, ResetsClearTheFilterStateWithFlushToZero) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    // Both bits are cleared on this thread first, so that a set mode seen by the plug-in can only
    // come from the driver.
    write_fp_control(read_fp_control() & ~(mxcsr_ftz | mxcsr_daz));

    driver.start_processing();
    EXPECT_TRUE(driver.processing());
    EXPECT_EQ(plugin.clears, 1);
    // On a processor without MXCSR the expected answer is false, so the check holds on either
    // kind.
    EXPECT_EQ(plugin.clear_saw_flush_to_zero, PV_HAS_MXCSR == 1);

    // Lowered again so that the next check cannot pass on the result of the first call.
    plugin.clear_saw_flush_to_zero = false;
    driver.reset();
    EXPECT_EQ(plugin.clears, 2);
    EXPECT_EQ(plugin.clear_saw_flush_to_zero, PV_HAS_MXCSR == 1);
    EXPECT_FALSE(flush_to_zero_on());

    driver.stop_processing();
    EXPECT_FALSE(driver.processing());
}

// try_start_processing() must not wait for the plug-in lock. If another thread holds it, the
// driver is marked as processing, the clearing of the filter state is left out, and false reports
// that.
TEST(ProcessDriverLifecycle, Vst3StartOfProcessingSkipsTheResetWhenTheLockIsBusy) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);

    // Another thread holds the plug-in lock until told to let go.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread holder([&] {
        // Taken before held is set, so once the main thread sees the flag the plug-in lock is
        // surely in use. Waiting on the condition releases m but not this lock.
        std::lock_guard plugin_guard(driver.plugin_lock());
        std::unique_lock lk(m);
        held = true;
        cv.notify_all();
        cv.wait(lk, [&] { return release; });
    });
    {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return held; });
    }
    // Checks up to the join are not fatal: returning early would destroy a joinable thread, which
    // ends the process.
    EXPECT_FALSE(driver.try_start_processing());
    EXPECT_TRUE(driver.processing()); // marked running all the same
    EXPECT_EQ(plugin.clears, 0);
    {
        std::lock_guard lk(m);
        release = true;
    }
    cv.notify_all();
    holder.join();

    driver.stop_processing();
    EXPECT_TRUE(driver.try_start_processing());
    EXPECT_TRUE(driver.processing());
    EXPECT_EQ(plugin.clears, 1);
    EXPECT_EQ(plugin.clear_saw_flush_to_zero, PV_HAS_MXCSR == 1);
}

// After a state load the driver prepares again with the settings it has, clears the filter state
// and moves the smoothers of the loaded parameters onto their values. Without settings it does
// none of this and returns false.
TEST(ProcessDriverLifecycle, StateLoadRepreparesOnlyWithSettings) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    const uint32_t loaded[] = {FakePlugin::gain_index, 99 /* names nothing: skipped */};

    plugin.gain.set_normalized(kPlus9);
    EXPECT_FALSE(driver.reprepare_after_load(loaded));
    EXPECT_TRUE(plugin.prepared.empty());
    EXPECT_EQ(plugin.clears, 0);
    EXPECT_EQ(plugin.gain.smoother().current(), 0.0f);

    ASSERT_TRUE(driver.activate(kSettings44k));
    driver.deactivate(); // settings outlive deactivation
    // Loaded values without a glide; the freq smoother is not among the loaded ones.
    plugin.gain.set_normalized(kMinus9);
    plugin.freq.set_normalized(0.75f);
    // Both glides are started by hand, so that the reload has one to end and one to leave running:
    // only the gain is in the loaded list.
    plugin.gain.start_glide(44100.0f);
    plugin.freq.start_glide(44100.0f);
    write_fp_control(read_fp_control() & ~(mxcsr_ftz | mxcsr_daz));

    EXPECT_TRUE(driver.reprepare_after_load(loaded));
    EXPECT_EQ(plugin.prepared, (std::vector<AudioSettings>{kSettings44k, kSettings44k}));
    EXPECT_EQ(plugin.clears, 1);
    EXPECT_EQ(plugin.clear_saw_flush_to_zero, PV_HAS_MXCSR == 1);
    EXPECT_FALSE(flush_to_zero_on());
    EXPECT_EQ(plugin.gain.smoother().steps_left(), 0);
    EXPECT_EQ(plugin.gain.smoother().current(), -9.0f);
    EXPECT_GT(plugin.freq.smoother().steps_left(), 0);

    // The loaded value is in place at once: the next block starts no glide towards it.
    StereoBuffer buffer(8);
    // The target already equals the loaded value, so the check for values changed outside the
    // driver finds nothing to glide to.
    driver.process(buffer.channels.data(), 2, 8);
    EXPECT_EQ(plugin.pieces.back().gain_steps_left, 0);
    EXPECT_EQ(plugin.last_smoothed_gain, -9.0f);
}

// ---- threads and floating point -------------------------------------------------------------

TEST(ProcessDriverProcess, FlushToZeroForTheWholeBlockThenRestored) {
#if !PV_HAS_MXCSR
    GTEST_SKIP() << "no MXCSR on this processor";
#else
    const uint32_t both = mxcsr_ftz | mxcsr_daz;
    const uint32_t saved = read_fp_control();
    // All four starting states are tried, since the driver must put back what it found: clearing
    // both bits after a block would pass only for the first.
    for (const uint32_t initial : {0u, mxcsr_ftz, mxcsr_daz, both}) {
        SCOPED_TRACE(initial);
        FakePlugin plugin;
        ProcessDriver driver(plugin);
        // Replaces just the two flush bits and keeps the rest of the control word, such as the
        // rounding mode.
        write_fp_control((saved & ~both) | initial);
        driver.push_event(value_event(20, FakePlugin::gain_index, kPlus9));
        StereoBuffer buffer(64);
        driver.process(buffer.channels.data(), 2, 64);
        ASSERT_EQ(plugin.pieces.size(), 2u);
        // The event at 20 makes two pieces, which shows that the mode lasts across the cut.
        EXPECT_TRUE(plugin.pieces[0].flush_to_zero);
        EXPECT_TRUE(plugin.pieces[1].flush_to_zero);
        EXPECT_EQ(read_fp_control() & both, initial);
    }
    write_fp_control(saved);
#endif
}

TEST(ProcessDriverProcess, DenormalsVanishInsideAndSurviveOutside) {
#if !PV_HAS_MXCSR
    GTEST_SKIP() << "no MXCSR on this processor";
#else
    const uint32_t saved = read_fp_control();
    write_fp_control(saved & ~(mxcsr_ftz | mxcsr_daz));
    // The product is about 1e-40, below the smallest normal float of about 1.18e-38 but still
    // above zero. Volatile keeps the compiler from working it out in advance, which would ignore
    // the mode of the processor.
    volatile float tiny = 1e-38f; // a product below the normal range
    volatile float factor = 0.01f;

    struct Probe : FakePlugin {
        volatile float* tiny;
        volatile float* factor;
        // Starts at a value the product cannot have, so a zero afterwards proves that the piece
        // ran.
        float inside = -1.0f;
        void process_piece(float* const* ch, uint32_t n, uint32_t frames) override {
            inside = *tiny * *factor;
            FakePlugin::process_piece(ch, n, frames);
        }
    } plugin;
    plugin.tiny = &tiny;
    plugin.factor = &factor;
    ProcessDriver driver(plugin);
    StereoBuffer buffer(4);
    driver.process(buffer.channels.data(), 2, 4);
    // Computed after the block but before the saved control word returns, so it depends on the
    // driver having restored the mode itself.
    const float outside = tiny * factor;
    write_fp_control(saved);

    EXPECT_EQ(plugin.inside, 0.0f);
    EXPECT_GT(outside, 0.0f);
#endif
}

// The probe looks at the driver from inside a piece. Reading the settings there must work while
// the lock is held, as the calling thread already owns it.
TEST(ProcessDriverProcess, EachPieceRunsUnderThePluginLock) {
    struct Probe : FakePlugin {
        ProcessDriver* driver = nullptr;
        std::vector<bool> lock_was_free;
        std::vector<bool> saw_settings;
        void process_piece(float* const* ch, uint32_t n, uint32_t frames) override {
            saw_settings.push_back(driver->audio_settings().has_value()); // lock-free
            bool free = false;
            // The attempt is made from another thread, because try_lock by the owner is undefined
            // for a plain mutex and succeeds for a recursive one. The join comes before the result
            // is read.
            std::thread([&] {
                free = driver->plugin_lock().try_lock();
                if (free) {
                    driver->plugin_lock().unlock();
                }
            }).join();
            lock_was_free.push_back(free);
            FakePlugin::process_piece(ch, n, frames);
        }
    } plugin;
    ProcessDriver driver(plugin);
    // Set after construction, since the driver needs the plug-in first; it must be in place before
    // the first piece runs.
    plugin.driver = &driver;
    ASSERT_TRUE(driver.activate(kSettings48k));
    driver.push_event(value_event(8, FakePlugin::gain_index, kPlus9));
    StereoBuffer buffer(16);
    driver.process(buffer.channels.data(), 2, 16);
    // One entry for each of the two pieces that the event at 8 makes of the 16 frames.
    EXPECT_EQ(plugin.lock_was_free, (std::vector<bool>{false, false}));
    EXPECT_EQ(plugin.saw_settings, (std::vector<bool>{true, true}));
    // Free again once the block is done.
    ASSERT_TRUE(driver.plugin_lock().try_lock());
    driver.plugin_lock().unlock();
}

} // namespace
} // namespace pv::test
