// The factory presets: the table, the edits a load sends, and the combo box's popup by clicks.
#include "src/editor/presets.h"
#include "src/editor/top_bar.h"
#include "src/editor/undo.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <gtest/gtest.h>

namespace pv::test {
namespace {

// The preset table as written: shape, freq, gain, Q, slope, mode by index; dyn.
struct Row {
    int shape;
    double freq, gain, q;
    int slope, mode;
    double dyn;
};
constexpr int BELL = 0, HIGH_SHELF = 2, LOW_CUT = 3, HIGH_CUT = 4;
constexpr int S12 = 0, S24 = 1, STEREO = 0, SIDE = 2;

struct Preset {
    const char* name;
    std::vector<Row> bands;
};

const std::vector<Preset>& table() {
    static const std::vector<Preset> presets = {
        {"Default Setting", {}},
        {"Vocals - Presence & Air",
         {{LOW_CUT, 85, 0, 0.71, S24, STEREO, 0},
          {BELL, 260, -2.5, 1.8, S12, STEREO, 0},
          {BELL, 3200, 2.5, 1.4, S12, STEREO, 0},
          {HIGH_SHELF, 10500, 2.5, 0.71, S12, STEREO, 0}}},
        {"Vocals - De-Mud & Smooth",
         {{LOW_CUT, 100, 0, 0.71, S24, STEREO, 0},
          {BELL, 320, -3.5, 2.0, S12, STEREO, 0},
          {BELL, 2800, -1.0, 3.0, S12, STEREO, -3.0},
          {HIGH_SHELF, 12000, 2.0, 0.71, S12, STEREO, 0}}},
        {"Drums - Punch & Snap",
         {{LOW_CUT, 30, 0, 0.71, S12, STEREO, 0},
          {BELL, 65, 3.0, 1.4, S12, STEREO, 0},
          {BELL, 350, -3.0, 1.8, S12, STEREO, 0},
          {BELL, 4500, 2.5, 1.5, S12, STEREO, 0},
          {HIGH_SHELF, 10000, 2.0, 0.71, S12, STEREO, 0}}},
        {"Kick - Tight & Subby",
         {{LOW_CUT, 30, 0, 0.71, S24, STEREO, 0},
          {BELL, 55, 3.5, 1.6, S12, STEREO, 0},
          {BELL, 280, -4.0, 2.0, S12, STEREO, 0},
          {BELL, 3500, 2.5, 1.8, S12, STEREO, 0}}},
        {"Bass - Clean Low End",
         {{LOW_CUT, 35, 0, 0.71, S24, STEREO, 0},
          {BELL, 80, 2.5, 1.3, S12, STEREO, 0},
          {BELL, 220, -2.5, 2.0, S12, STEREO, 0},
          {BELL, 900, 2.0, 1.5, S12, STEREO, 0}}},
        {"Master - Air & Mono Sub",
         {{LOW_CUT, 110, 0, 0.71, S12, SIDE, 0},
          {BELL, 60, 1.0, 1.0, S12, STEREO, 0},
          {BELL, 300, -1.0, 1.6, S12, STEREO, 0},
          {HIGH_SHELF, 12000, 1.5, 0.71, S12, STEREO, 0}}},
        {"Lo-Fi Radio",
         {{LOW_CUT, 350, 0, 0.71, S24, STEREO, 0},
          {BELL, 1400, 4.0, 1.8, S12, STEREO, 0},
          {HIGH_CUT, 3500, 0, 0.71, S24, STEREO, 0}}},
    };
    return presets;
}

// The float nearest to a decimal of the table.
double f32(double x) {
    return static_cast<double>(static_cast<float>(x));
}

TEST(FactoryPresets, EachRowIsStoredExactlyAndLoadsWithItsEditsInOrder) {
    std::shared_ptr<EqParams> params = construct_params();
    ASSERT_EQ(FACTORY_PRESETS.size(), table().size());
    for (std::size_t r = 0; r < table().size(); ++r) {
        const Preset& want = table()[r];
        const FactoryPreset& got = FACTORY_PRESETS[r];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(got.name, want.name);
        ASSERT_EQ(got.bands.size(), want.bands.size());
        std::vector<CompleteEdit> expected;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::string n = std::to_string(i + 1);
            expected.push_back({"solo_" + n, 0.0});
            expected.push_back({"split_" + n, 0.0});
            if (i >= want.bands.size()) {
                expected.push_back({"en_" + n, 0.0});
                continue;
            }
            const Row& b = want.bands[i];
            const PresetBand& stored = got.bands[i];
            EXPECT_EQ(stored.freq, static_cast<float>(b.freq));
            EXPECT_EQ(stored.gain, static_cast<float>(b.gain));
            EXPECT_EQ(stored.q, static_cast<float>(b.q));
            EXPECT_EQ(stored.dyn, static_cast<float>(b.dyn));
            EXPECT_EQ(stored.shape, b.shape);
            EXPECT_EQ(stored.slope, b.slope);
            EXPECT_EQ(stored.mode, b.mode);
            expected.insert(expected.end(), {{"en_" + n, 1.0},
                                             {"freq_" + n, freq_normalized(f32(b.freq))},
                                             {"gain_" + n, db_normalized(f32(b.gain))},
                                             {"q_" + n, q_normalized(f32(b.q))},
                                             {"shape_" + n, b.shape / 6.0},
                                             {"slope_" + n, static_cast<double>(b.slope)},
                                             {"mode_" + n, b.mode / 2.0},
                                             {"dyn_" + n, db_normalized(f32(b.dyn))}});
        }
        // Nothing else: no threshold, output gain or bypass edit.
        RecordingEdits rec;
        apply_preset(*params, rec, got);
        expect_edits(complete_edits(*params, rec.edits), expected);
    }
    EXPECT_STREQ(preset_name(8), "Default Setting");
    EXPECT_STREQ(preset_name(3), "Drums - Punch & Snap");
}

// Opens the preset combo box and clicks the entry `name` in its popup.
void load_by_clicks(HeadlessEditor& h, const std::string& name) {
    h.click_at(text_centre(h, preset_name(h.state().preset_index)).x, 18.f);
    h.run_frames(1); // the popup shows from the frame after it opened
    const std::vector<DrawnText> found = find_drawn_text(h, name);
    ASSERT_FALSE(found.empty()) << name;
    // The popup is drawn after the bar, whose box may show the same name.
    h.click_at(found.back().centre().x, found.back().centre().y);
    h.edits.edits.clear();
    h.run_frames(1);
}

TEST(FactoryPresets, TheMenuLoadsARowPushesUndoAndSelectsItsFirstBand) {
    HeadlessEditor h;
    h.run_frames(2);
    BandParams& b1 = h.params->bands[0];
    h.params->bands[3].solo.set_plain(true);
    host_set(h.params->bands[6].thresh, -30.f);
    host_set(h.params->out_gain, 3.f);
    h.params->bypass.set_plain(true);
    host_set(b1.dyn, 5.f);

    load_by_clicks(h, "Drums - Punch & Snap");
    EXPECT_EQ(h.state().preset_index, 3u);
    EXPECT_EQ(h.state().selected_band, 0u);
    EXPECT_EQ(h.state().undo_stack.size(), 1u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(h.params->bands[i].en.plain(), i < 5) << i;
        EXPECT_FALSE(h.params->bands[i].solo.plain());
    }
    // A listed band's earlier dyn gives way to the preset's; the rest stays.
    EXPECT_EQ(b1.dyn.plain(), 0.f);
    EXPECT_EQ(h.params->bands[6].thresh.plain(), -30.f);
    EXPECT_FLOAT_EQ(h.params->out_gain.plain(), 3.f);
    EXPECT_TRUE(h.params->bypass.plain());
    // The combo box shows the loaded name.
    EXPECT_FALSE(find_drawn_text(h, "Drums - Punch & Snap").empty());

    // The same entry again loads and pushes again.
    load_by_clicks(h, "Drums - Punch & Snap");
    EXPECT_EQ(h.state().undo_stack.size(), 2u);

    // "Default Setting" switches every band off and clears the selection; the bands keep the
    // rest of their settings.
    const float freq_3 = h.params->bands[2].freq.plain();
    load_by_clicks(h, "Default Setting");
    EXPECT_EQ(h.state().preset_index, 0u);
    EXPECT_FALSE(h.state().selected_band);
    for (const BandParams& b : h.params->bands)
        EXPECT_FALSE(b.en.plain());
    EXPECT_EQ(h.params->bands[2].freq.plain(), freq_3);
}

TEST(FactoryPresets, UndoAfterALoadRestoresEverySnapshottedFieldAndKeepsTheName) {
    HeadlessEditor h;
    for (std::size_t i = 0; i < 8; ++i) {
        BandParams& b = h.params->bands[i];
        const float k = static_cast<float>(i);
        b.en.set_plain(i % 3 == 0);
        host_set(b.freq, 50.f + 700.f * k);
        host_set(b.gain, 1.5f * k - 6.f);
        host_set(b.q, 0.4f + k);
        host_set(b.dyn, -2.f * k);
        b.shape.set_index(static_cast<int32_t>(6 - i % 7));
        b.slope.set_index(1);
        b.mode.set_index(static_cast<int32_t>(i % 3));
        b.split.set_index(static_cast<int32_t>(2 - i % 3));
        b.solo.set_plain(i == 4);
    }
    const EqSnapshot before = capture_snapshot(*h.params);
    h.run_frames(2);
    load_by_clicks(h, "Master - Air & Mono Sub");
    const BandParams& b1 = h.params->bands[0];
    EXPECT_EQ(b1.shape.plain(), 3); // LowCut at 110 Hz in Side at 12 dB/oct
    EXPECT_FLOAT_EQ(b1.freq.plain(), 110.f);
    EXPECT_EQ(b1.mode.plain(), 2);
    EXPECT_EQ(b1.slope.plain(), 0);

    h.click_at(text_centre(h, "Undo").x, text_centre(h, "Undo").y);
    h.run_frames(1);
    const EqSnapshot after = capture_snapshot(*h.params);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.bands[i].enabled, before.bands[i].enabled);
        EXPECT_FLOAT_EQ(after.bands[i].freq, before.bands[i].freq);
        EXPECT_FLOAT_EQ(after.bands[i].gain, before.bands[i].gain);
        EXPECT_FLOAT_EQ(after.bands[i].q, before.bands[i].q);
        EXPECT_FLOAT_EQ(after.bands[i].dyn, before.bands[i].dyn);
        EXPECT_EQ(after.bands[i].shape, before.bands[i].shape);
        EXPECT_EQ(after.bands[i].slope, before.bands[i].slope);
        EXPECT_EQ(after.bands[i].mode, before.bands[i].mode);
        EXPECT_EQ(after.bands[i].split, before.bands[i].split);
    }
    // The solo the load switched off stays off; the box still names the loaded preset.
    EXPECT_FALSE(h.params->bands[4].solo.plain());
    EXPECT_EQ(h.state().preset_index, 6u);
    EXPECT_FALSE(find_drawn_text(h, "Master - Air & Mono Sub").empty());
}

} // namespace
} // namespace pv::test
