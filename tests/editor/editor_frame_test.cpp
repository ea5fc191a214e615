// The editor frame without a window: the rate rule, which analyzers run, the Grab target, the
// repaint request and the window region's resize corner.
#include "framework/gui/window_region.h"
#include "src/plugin.h"
#include "src/spectrum/resonance.h"
#include "tests/editor/headless_editor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace pv::test {
namespace {

TEST(EditorState, StartsWithItsInitialValues) {
    HeadlessEditor h;
    const EditorState& s = h.state();
    EXPECT_FALSE(s.selected_band);
    EXPECT_FALSE(s.dragged_band);
    EXPECT_TRUE(s.frozen_spectrum.empty());
    EXPECT_TRUE(s.undo_stack.empty());
    EXPECT_TRUE(s.redo_stack.empty());
    // Capacity is checked rather than size: both stacks start empty but already have room for 32
    // entries, so the first pushes need no reallocation.
    EXPECT_GE(s.undo_stack.capacity(), 32u);
    EXPECT_GE(s.redo_stack.capacity(), 32u);
    EXPECT_TRUE(s.freq_text.empty());
    EXPECT_EQ(s.preset_index, 0u);
    EXPECT_FALSE(s.frozen);
    EXPECT_FALSE(s.slot_b_active);
    EXPECT_FALSE(s.freq_editing);
    EXPECT_EQ(s.analyzer_source, AnalyzerSource::Post);
    EXPECT_EQ(s.view_mode, ViewMode::EqView);
    // One set of expectations runs over both slots, so a default changed in one slot alone still
    // fails.
    for (const EqSnapshot* slot : {&s.slot_a, &s.slot_b})
        for (const BandSnapshot& b : slot->bands) {
            EXPECT_EQ(b.freq, 1000.f);
            EXPECT_EQ(b.gain, 0.f);
            EXPECT_EQ(b.q, 1.f);
            EXPECT_EQ(b.dyn, 0.f);
            EXPECT_EQ(b.shape, 0);
            EXPECT_EQ(b.mode, 0);
            EXPECT_EQ(b.split, 0);
            EXPECT_FALSE(b.enabled);
            EXPECT_EQ(b.slope, 0);
        }
    EXPECT_EQ(view_mode_label(ViewMode::ResonanceView), "Resonance");
    EXPECT_EQ(analyzer_source_text(AnalyzerSource::PrePost), "Analyzer: Pre+Post");
    // The adapter's object: the parameter set's window state, scale 1.
    EXPECT_EQ(h.editor->window_state, h.params->editor_state);
    EXPECT_EQ(h.editor->scale, 1.f);
}

TEST(EditorState, MakeEditorHoldsTheInstancesSharedMembers) {
    EqPlugin plugin = construct_plugin();
    // The count is read from one ring and later compared with all six shared members, so the test
    // also relies on them starting with equal numbers of owners.
    const long before = plugin.pre_ring.use_count();
    auto editor = make_editor(plugin);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->window_state, plugin.params->editor_state);
    // Exactly one new owner each: the editor shares the plug-in's objects instead of copying them,
    // and make_editor leaves no stray reference behind.
    for (long count : {plugin.pre_ring.use_count(), plugin.post_ring.use_count(),
                       plugin.host_sample_rate.use_count(), plugin.peak_l.use_count(),
                       plugin.peak_r.use_count(), plugin.dyn_gain_offsets.use_count()})
        EXPECT_EQ(count, before + 1);
    // The editor keeps them alive after the plug-in object is gone.
    std::weak_ptr<SampleRing> ring = plugin.post_ring;
    // Assigning a fresh object drops the plug-in's own references, so only the editor can still
    // hold the old ring. The weak pointer watches this without becoming an owner itself.
    plugin = EqPlugin{};
    EXPECT_FALSE(ring.expired());
    editor.reset();
    EXPECT_TRUE(ring.expired());
}

TEST(EditorFrame, EditorRateFloorsTheHostRateAt44100) {
    struct Case {
        float host;
        float expected;
    };
    // Low, zero and negative rates all end at the floor. NaN compares false with everything, so
    // the rule has to be written so that a failed comparison lands on 44100 and not on NaN.
    const Case cases[] = {{48000.f, 48000.f}, {96000.f, 96000.f},
                          {44100.f, 44100.f}, {32000.f, 44100.f},
                          {22050.f, 44100.f}, {0.f, 44100.f},
                          {-1.f, 44100.f},    {std::numeric_limits<float>::quiet_NaN(), 44100.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(editor_rate(c.host), c.expected);
        // The frame's scan uses that rate: a tone centred on bin 100 is listed, from the second
        // frame on, at 100 x rate / 2048.
        HeadlessEditor h;
        h.host_sample_rate->store(c.host);
        // The tone is given in cycles per sample, so it falls on bin 100 whatever the rate; only
        // the frequency reported for that bin depends on the rate.
        fill_ring_with_sine(*h.post_ring, 100.0 / 2048.0, 0.5f);
        h.run_frames(2);
        const auto& listed = h.state().post_analyzer.resonances;
        ASSERT_FALSE(listed.empty());
        // 0.00048828125 is exactly 1/2048, a power of two. At 48000 the tone is listed at 2343.75
        // Hz, at the 44100 floor at about 2153.3 Hz.
        EXPECT_EQ(listed.front().freq_hz, 100.f * c.expected * 0.00048828125f);
    }
}

TEST(EditorFrame, PreAnalyzerRunsOnlyWhenTheSourceIncludesIt) {
    HeadlessEditor h;
    fill_ring_with_sine(*h.pre_ring, 200.0 / 2048.0, 0.5f);
    // The two rings carry tones in different bins, 200 and 300, so a raised level also tells which
    // ring an analyzer has read.
    fill_ring_with_sine(*h.post_ring, 300.0 / 2048.0, 0.5f);
    h.run_frames(3);
    // The source starts as Post, so the pre analyzer must keep its resting level in every bin
    // although its ring holds a tone. ASSERT stops at the first wrong bin instead of reporting
    // each one.
    for (float db : h.state().pre_analyzer.smoothed_db)
        ASSERT_EQ(db, -90.f);
    EXPECT_GT(h.state().post_analyzer.smoothed_db[300], -30.f);

    for (AnalyzerSource source : {AnalyzerSource::Pre, AnalyzerSource::PrePost}) {
        // A new editor for each source keeps smoothed levels of the previous round from satisfying
        // the checks.
        HeadlessEditor g;
        fill_ring_with_sine(*g.pre_ring, 200.0 / 2048.0, 0.5f);
        fill_ring_with_sine(*g.post_ring, 300.0 / 2048.0, 0.5f);
        g.state().analyzer_source = source;
        g.run_frames(3);
        EXPECT_GT(g.state().pre_analyzer.smoothed_db[200], -30.f);
        // The post analyzer runs whatever the source.
        EXPECT_GT(g.state().post_analyzer.smoothed_db[300], -30.f);
    }
}

TEST(EditorFrame, AsksForTheNextFrame25MsAheadAndSendsNoEditsOnItsOwn) {
    HeadlessEditor h;
    h.run_frames(5);
    ASSERT_TRUE(h.repaint_delay);
    // 25 ms is 40 frames a second, the same step of 1/40 s that the headless editor gives each
    // frame.
    EXPECT_EQ(*h.repaint_delay, std::chrono::milliseconds(25));
    // No input was pushed, so a recorded edit would mean that a widget writes its parameter merely
    // by being drawn.
    EXPECT_TRUE(h.edits.edits.empty());
}

// Every bin starts at the same floor, so a bin raised by a test stands out alone, and the tests
// add resonances themselves.
SpectrumAnalyzer silent_analyzer() {
    SpectrumAnalyzer a;
    a.smoothed_db.fill(-90.f);
    return a;
}

TEST(SnapTarget, FollowsTheResonanceListElseTheLoudestBinInRange) {
    const float rate = 48000.f;
    // At 48000 a bin is 23.4375 Hz wide: bin 40 is 937.5 Hz, bin 90 is 2109.375 Hz.
    const auto bin_hz = [&](std::size_t i) {
        return (static_cast<float>(i) * rate) * 0.00048828125f;
    };
    {
        SCOPED_TRACE("silent: nothing strictly louder than -90");
        const SnapTarget t = snap_target(silent_analyzer(), rate);
        EXPECT_EQ(t.freq, 1000.f);
        EXPECT_EQ(t.q, 4.f);
    }
    {
        SCOPED_TRACE("loudest bin wins, the lowest of equals");
        SpectrumAnalyzer a = silent_analyzer();
        a.smoothed_db[40] = -20.f;
        a.smoothed_db[90] = -10.f;
        // Bin 91 only equals bin 90, and a strict "louder than" keeps the one found first.
        a.smoothed_db[91] = -10.f;
        const SnapTarget t = snap_target(a, rate);
        EXPECT_EQ(t.freq, bin_hz(90));
        EXPECT_EQ(t.q, 4.f);
    }
    {
        SCOPED_TRACE("bins below 30 Hz, above 18 kHz and bins 0 and 1 are skipped");
        SpectrumAnalyzer a = silent_analyzer();
        // The skipped bins are given 0 dB, louder than the two valid ones, so choosing bin 2 shows
        // that they were left out and not just outvoted.
        a.smoothed_db[0] = 0.f;
        a.smoothed_db[1] = 0.f;    // 23.4 Hz
        a.smoothed_db[780] = 0.f;  // 18281 Hz
        a.smoothed_db[2] = -5.f;   // 46.9 Hz, the first bin looked at
        a.smoothed_db[767] = -6.f; // 17977 Hz
        EXPECT_EQ(snap_target(a, rate).freq, bin_hz(2));
        // With bin 2 silenced, bin 767 is the loudest left in range. It is the last bin below the
        // limit, as bin 768 falls exactly on 18000 Hz.
        a.smoothed_db[2] = -90.f;
        EXPECT_EQ(snap_target(a, rate).freq, bin_hz(767));
    }
    {
        SCOPED_TRACE("a listed resonance wins over a louder bin");
        SpectrumAnalyzer a = silent_analyzer();
        a.smoothed_db[500] = 0.f;
        // The order of the list decides, not the strength: the second entry has larger values but
        // the first is taken, and frequency and q come from the same entry. Had the bins been
        // consulted, bin 500 would have given 11718.75 Hz.
        a.resonances.push_back({"A4", 440.f, 12.f, 0.9f, 7.2f});
        a.resonances.push_back({"A5", 880.f, 15.f, 0.9f, 8.f});
        const SnapTarget t = snap_target(a, rate);
        EXPECT_EQ(t.freq, 440.f);
        EXPECT_EQ(t.q, 7.2f);
    }
}

TEST(SnapTarget, ASteadyToneBecomesAResonanceAndTheTargetFollowsIt) {
    HeadlessEditor h;
    h.host_sample_rate->store(48000.f);
    fill_ring_with_sine(*h.post_ring, 150.0 / 2048.0, 0.5f);
    h.run_frames(1);
    EXPECT_TRUE(h.state().post_analyzer.resonances.empty());
    // Nothing is listed after one frame, so the target still comes from the loudest bin: 150 x
    // 48000 / 2048 = 3515.625 Hz.
    EXPECT_EQ(snap_target(h.state().post_analyzer, 48000.f).freq, 150.f * 48000.f / 2048.f);
    h.run_frames(200);
    const auto& list = h.state().post_analyzer.resonances;
    ASSERT_FALSE(list.empty());
    // After 200 more frames, 5 seconds of editor time, the target must repeat the head of the list
    // exactly, whatever frequency and q the scan has measured.
    const SnapTarget t = snap_target(h.state().post_analyzer, 48000.f);
    EXPECT_EQ(t.freq, list.front().freq_hz);
    EXPECT_EQ(t.q, list.front().q);
}

TEST(EditorFrame, FrozenStopsTheScanButNotTheAnalysis) {
    HeadlessEditor h;
    fill_ring_with_sine(*h.post_ring, 150.0 / 2048.0, 0.5f);
    h.run_frames(4);
    h.state().frozen = true;
    // Both reference values are taken before the new tone goes in, and no frame runs in between,
    // so later differences come from frozen frames only.
    const uint64_t rows = h.state().post_analyzer.spectrogram_row;
    const float before = h.state().post_analyzer.smoothed_db[400];
    fill_ring_with_sine(*h.post_ring, 400.0 / 2048.0, 0.5f);
    h.run_frames(4);
    EXPECT_EQ(h.state().post_analyzer.spectrogram_row, rows);
    EXPECT_GT(h.state().post_analyzer.smoothed_db[400], before + 10.f);
}

TEST(WindowRegion, CornerDragSizeIsPointerPlusHalfTheCornerAtLeastTheMinimum) {
    struct Case {
        float x, y;
        WindowSize expected;
    };
    const WindowSize min{760, 420};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Half of the 16 point corner is 8, so 991.6 + 8 = 999.6 becomes 1000 and 600.4 + 8 = 608.4
    // becomes 608. Width and height are limited separately. NaN takes the minimum and huge values
    // stop at 16384; converting such floats to integers unlimited would be undefined.
    const Case cases[] = {
        {1000.f, 600.f, {1008, 608}}, {991.6f, 600.4f, {1000, 608}}, // rounded to whole pixels
        {100.f, 100.f, {760, 420}},   {2000.f, 10.f, {2008, 420}},
        {nan, nan, {760, 420}},       {1e30f, 1e30f, {16384, 16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        EXPECT_EQ(gui::corner_drag_size(c.x, c.y, min), c.expected);
    }
}

TEST(WindowRegion, DraggingTheCornerRequestsANewSize) {
    HeadlessEditor h;
    h.run_frames(2);
    // Grab the corner (the bottom-right 16 points of 900 x 500), then drag.
    h.move_pointer(892.f, 492.f);
    h.run_frames(1);
    h.press();
    h.run_frames(1);
    // The pointer is at the centre of the corner, where 892 + 8 and 492 + 8 give the present 900 x
    // 500, so a press without movement must not ask for a size.
    EXPECT_FALSE(h.params->editor_state->requested_size());
    h.move_pointer(1100.f, 650.f);
    h.run_frames(1);
    ASSERT_TRUE(h.params->editor_state->requested_size());
    EXPECT_EQ(*h.params->editor_state->requested_size(), (WindowSize{1108, 658}));
    // Below the minimum the request stops at 760 x 420.
    h.move_pointer(300.f, 200.f);
    h.run_frames(1);
    EXPECT_EQ(*h.params->editor_state->requested_size(), (WindowSize{760, 420}));
    h.release();
    h.run_frames(1);
    // The size itself is the adapter's to change, when the host agrees.
    EXPECT_EQ(h.params->editor_state->size(), (WindowSize{900, 500}));
    // A press elsewhere asks for nothing.
    h.params->editor_state->set_requested_size(std::nullopt);
    // The old request was cleared just above, so a value found at the end could only come from
    // this drag across the middle of the window.
    h.move_pointer(450.f, 250.f);
    h.press();
    h.run_frames(2);
    h.move_pointer(600.f, 300.f);
    h.run_frames(2);
    h.release();
    h.run_frames(1);
    EXPECT_FALSE(h.params->editor_state->requested_size());
}

} // namespace
} // namespace pv::test
