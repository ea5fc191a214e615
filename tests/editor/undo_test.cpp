// Snapshots of the eight bands and what is built on them: undo, redo and the A/B slots.
#include "src/editor/undo.h"
#include "tests/editor/edit_checks.h"

#include <gtest/gtest.h>

namespace pv::test {
namespace {

// Equal but for the last bit or two that a float value's trip through its normalized value
// may change.
void expect_same_bands(const EqSnapshot& actual, const EqSnapshot& expected) {
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(testing::Message() << "band " << i + 1);
        const BandSnapshot& a = actual.bands[i];
        const BandSnapshot& e = expected.bands[i];
        EXPECT_FLOAT_EQ(a.freq, e.freq);
        EXPECT_FLOAT_EQ(a.gain, e.gain);
        EXPECT_FLOAT_EQ(a.q, e.q);
        EXPECT_FLOAT_EQ(a.dyn, e.dyn);
        EXPECT_EQ(a.shape, e.shape);
        EXPECT_EQ(a.mode, e.mode);
        EXPECT_EQ(a.split, e.split);
        EXPECT_EQ(a.enabled, e.enabled);
        EXPECT_EQ(a.slope, e.slope);
    }
}

struct UndoRig {
    std::shared_ptr<EqParams> params = construct_params();
    std::shared_ptr<gui::RwCell<EditorState>> cell = make_editor_state_cell();
    EditorState& state = *cell->write(); // one thread: nothing else locks it
    RecordingEdits edits{*params};       // applies what it is sent

    // Every snapshotted field of band `i` set from `seed`, as host automation would.
    void set_band(std::size_t i, float seed) {
        BandParams& b = params->bands[i];
        b.en.set_plain(static_cast<int>(seed) % 2 == 1);
        host_set(b.freq, 100.f * seed);
        host_set(b.gain, seed - 9.f);
        host_set(b.q, 0.5f + seed);
        host_set(b.dyn, -seed);
        b.shape.set_index(static_cast<int32_t>(seed) % 7);
        b.mode.set_index(static_cast<int32_t>(seed) % 3);
        b.split.set_index((static_cast<int32_t>(seed) + 1) % 3);
        b.slope.set_index(static_cast<int32_t>(seed) % 2);
    }
    void set_all(float seed) {
        for (std::size_t i = 0; i < 8; ++i)
            set_band(i, seed + static_cast<float>(i));
    }
    EqSnapshot now() const { return capture_snapshot(*params); }
};

TEST(Snapshot, RestoreSendsNineEditsPerBandInOrderWithEachKindsNormalizedValue) {
    std::shared_ptr<EqParams> params = construct_params();
    EqSnapshot s;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto k = static_cast<uint8_t>(i);
        s.bands[i] = {.freq = 100.f * static_cast<float>(i + 1),
                      .gain = static_cast<float>(i) - 4.f,
                      .q = 0.5f + static_cast<float>(i),
                      .dyn = -static_cast<float>(i),
                      .shape = static_cast<uint8_t>(k % 7),
                      .mode = static_cast<uint8_t>(k % 3),
                      .split = static_cast<uint8_t>((k + 1) % 3),
                      .enabled = k % 2 == 1,
                      .slope = static_cast<uint8_t>(k % 2)};
    }
    // Outside the ranges: clamped by the normalization.
    s.bands[7].freq = 30000.f;
    s.bands[7].gain = -40.f;
    RecordingEdits rec;
    restore_snapshot(*params, rec, s);

    std::vector<CompleteEdit> expected;
    for (std::size_t i = 0; i < 8; ++i) {
        const BandSnapshot& b = s.bands[i];
        const std::string n = std::to_string(i + 1);
        expected.insert(expected.end(), {{"en_" + n, b.enabled ? 1.0 : 0.0},
                                         {"freq_" + n, freq_normalized(b.freq)},
                                         {"gain_" + n, db_normalized(b.gain)},
                                         {"q_" + n, q_normalized(b.q)},
                                         {"shape_" + n, b.shape / 6.0},
                                         {"slope_" + n, static_cast<double>(b.slope)},
                                         {"mode_" + n, b.mode / 2.0},
                                         {"dyn_" + n, db_normalized(b.dyn)},
                                         {"split_" + n, b.split / 2.0}});
    }
    expect_edits(complete_edits(*params, rec.edits), expected);
    EXPECT_EQ(expected.size(), 72u);
    EXPECT_EQ(expected[63].value, 1.0);
    EXPECT_EQ(expected[65].value, 0.0);
}

TEST(Snapshot, CaptureReadsCurrentValuesAndRestoreWritesThemBack) {
    UndoRig rig;
    rig.set_all(1.f);
    BandParams& b = rig.params->bands[2];
    // Host modulation is part of the current value that a snapshot takes.
    b.gain.set_modulation(0.25f);
    const EqSnapshot s = rig.now();
    EXPECT_FLOAT_EQ(s.bands[2].gain, b.gain.plain());
    EXPECT_NE(s.bands[2].gain, b.gain.unmodulated_plain());
    EXPECT_FLOAT_EQ(s.bands[0].freq, 100.f);
    EXPECT_TRUE(s.bands[0].enabled);
    EXPECT_EQ(s.bands[6].shape, 0); // 7 % 7
    EXPECT_EQ(s.bands[5].slope, 0);
    EXPECT_EQ(s.bands[4].mode, 2);

    UndoRig other;
    restore_snapshot(*other.params, other.edits, s);
    expect_same_bands(other.now(), s);
    // Neither the thresholds and solos nor the global parameters are edited.
    for (const CompleteEdit& e : complete_edits(*other.params, other.edits.edits))
        EXPECT_TRUE(e.id.find("thresh") == std::string::npos &&
                    e.id.find("solo") == std::string::npos && e.id != "out_gain" &&
                    e.id != "bypass")
            << e.id;
}

TEST(Undo, The33rdPushDropsTheOldestAnd32UndosLeadBackToTheSecondAction) {
    UndoRig rig;
    // Before action k band 1's gain is k / 2 - 9 dB.
    auto gain_before = [](int k) { return static_cast<float>(k) * 0.5f - 9.f; };
    for (int k = 1; k <= 33; ++k) {
        host_set(rig.params->bands[0].gain, gain_before(k));
        push_undo(rig.state, *rig.params);
    }
    ASSERT_EQ(rig.state.undo_stack.size(), 32u);
    EXPECT_FLOAT_EQ(rig.state.undo_stack.front().bands[0].gain, gain_before(2));
    EXPECT_FLOAT_EQ(rig.state.undo_stack.back().bands[0].gain, gain_before(33));
    host_set(rig.params->bands[0].gain, 12.f);
    for (int i = 0; i < 32; ++i)
        undo_edit(rig.state, *rig.params, rig.edits);
    EXPECT_FLOAT_EQ(rig.params->bands[0].gain.plain(), gain_before(2));
    EXPECT_TRUE(rig.state.undo_stack.empty());
    EXPECT_EQ(rig.state.redo_stack.size(), 32u);
    // Nothing is left to undo: no edit.
    const std::size_t calls = rig.edits.edits.size();
    undo_edit(rig.state, *rig.params, rig.edits);
    EXPECT_EQ(rig.edits.edits.size(), calls);
}

TEST(Undo, UndoThenRedoReturnsToTheStateBeforeTheUndoAndANewActionEmptiesRedo) {
    UndoRig rig;
    rig.set_all(1.f);
    const EqSnapshot before_action = rig.now();
    push_undo(rig.state, *rig.params);
    rig.set_all(3.f); // the action's own edits
    // A knob turn after it is not undoable, but the Undo's capture holds it.
    host_set(rig.params->bands[4].q, 9.f);
    const EqSnapshot before_undo = rig.now();

    undo_edit(rig.state, *rig.params, rig.edits);
    expect_same_bands(rig.now(), before_action);
    EXPECT_EQ(rig.state.redo_stack.size(), 1u);
    EXPECT_EQ(complete_edits(*rig.params, rig.edits.edits).size(), 72u);
    redo_edit(rig.state, *rig.params, rig.edits);
    expect_same_bands(rig.now(), before_undo);
    EXPECT_EQ(rig.state.undo_stack.size(), 1u);
    EXPECT_TRUE(rig.state.redo_stack.empty());

    undo_edit(rig.state, *rig.params, rig.edits);
    ASSERT_EQ(rig.state.redo_stack.size(), 1u);
    push_undo(rig.state, *rig.params);
    EXPECT_TRUE(rig.state.redo_stack.empty());
    // An empty redo list does nothing.
    const std::size_t calls = rig.edits.edits.size();
    redo_edit(rig.state, *rig.params, rig.edits);
    EXPECT_EQ(rig.edits.edits.size(), calls);
}

TEST(AbSlots, TheFirstSwitchLoadsEightDisabledBandsAndTheSecondBringsTheSettingsBack) {
    UndoRig rig;
    rig.set_all(1.f);
    for (BandParams& b : rig.params->bands)
        b.en.set_plain(true);
    const EqSnapshot mine = rig.now();
    push_undo(rig.state, *rig.params);
    const auto undo_before = rig.state.undo_stack;

    toggle_ab_slot(rig.state, *rig.params, rig.edits);
    EXPECT_TRUE(rig.state.slot_b_active);
    expect_same_bands(rig.now(), EqSnapshot{});
    for (const BandParams& b : rig.params->bands)
        EXPECT_FALSE(b.en.plain());
    EXPECT_EQ(rig.state.slot_a, mine);

    toggle_ab_slot(rig.state, *rig.params, rig.edits);
    EXPECT_FALSE(rig.state.slot_b_active);
    expect_same_bands(rig.now(), mine);
    expect_same_bands(rig.state.slot_b, EqSnapshot{});
    // Not undoable: both lists are as they were.
    EXPECT_EQ(rig.state.undo_stack, undo_before);
    EXPECT_TRUE(rig.state.redo_stack.empty());
}

TEST(AbSlots, CopyFillsTheSlotThatIsNotCurrentAndEditsNothing) {
    UndoRig rig;
    rig.set_all(1.f);
    copy_to_other_slot(rig.state, *rig.params);
    EXPECT_EQ(rig.state.slot_b, rig.now());
    EXPECT_EQ(rig.state.slot_a, EqSnapshot{});

    toggle_ab_slot(rig.state, *rig.params, rig.edits); // B, the copy, is current now
    const EqSnapshot b_settings = rig.now();
    rig.set_all(4.f);
    const std::size_t calls = rig.edits.edits.size();
    copy_to_other_slot(rig.state, *rig.params);
    EXPECT_EQ(rig.state.slot_a, rig.now());
    EXPECT_EQ(rig.state.slot_b, b_settings);
    EXPECT_TRUE(rig.state.slot_b_active);
    EXPECT_EQ(rig.edits.edits.size(), calls);
}

} // namespace
} // namespace pv::test
