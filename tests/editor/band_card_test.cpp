// The band card in the headless editor: its texts and colours, the exclusive solo, the typed
// frequency, the choice rows, the slope toggle and the delete button, through real frames and
// the edits they send.
#include "framework/params/param_hash.h"
#include "src/editor/card_frame.h"
#include "tests/editor/card_probe.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace pv::test {
namespace {

using Kind = RecordedEdit::Kind;

constexpr ImU32 AMBER = IM_COL32(250, 204, 21, 255);
constexpr ImU32 GREEN = IM_COL32(74, 222, 128, 255);
constexpr ImU32 BLUE = IM_COL32(56, 189, 248, 255);

// freq's normalized value of a frequency, written from its skewed range in double precision.
double freq_position(double hz) {
    return std::pow((hz - 20.0) / 19980.0, 0.25);
}

ImRect text_rect(HeadlessEditor& h, std::string_view text) {
    const std::optional<ImRect> r = find_text(h, text, CARD_AREA_ID);
    EXPECT_TRUE(r) << "no \"" << text << "\" on the card";
    return r.value_or(ImRect());
}

bool shown(HeadlessEditor& h, std::string_view text) {
    return find_text(h, text, CARD_AREA_ID).has_value();
}

TEST(BandCard, ShowsTheBandsTextsAndTheFrequencysHoverText) {
    HeadlessEditor h;
    open_card(h, 3);
    using platform::FontStyle;
    struct Case {
        const char* text;
        std::string_view owner;
        FontStyle style;
        float size;
    };
    const Case cases[] = {
        {"Band 4 \u00B7 B5", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Solo", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Bell", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"1000 Hz", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Stereo", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Mid", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Side", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Normal", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Transient", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"Sustain", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        {"\u00D7 Delete Band", CARD_AREA_ID, FontStyle::Proportional, 12.5f},
        // The knobs' values in the monospace style, their captions smaller.
        {"1.0 kHz", FREQ_CELL, FontStyle::Monospace, 10.f},
        {"0.0 dB", GAIN_CELL, FontStyle::Monospace, 10.f},
        {"1.00", Q_CELL, FontStyle::Monospace, 10.f},
        {"0.0 dB", DYN_CELL, FontStyle::Monospace, 10.f},
        {"FREQ", FREQ_CELL, FontStyle::Proportional, 9.5f},
        {"GAIN", GAIN_CELL, FontStyle::Proportional, 9.5f},
        {"Q", Q_CELL, FontStyle::Proportional, 9.5f},
        {"DYN", DYN_CELL, FontStyle::Proportional, 9.5f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(find_text(h, c.text, c.owner, c.style, c.size)) << c.text;
    EXPECT_FALSE(find_text(h, "Click to type", "##Tooltip"));

    const ImVec2 button = text_rect(h, "1000 Hz").GetCenter();
    h.move_pointer(button.x, button.y);
    h.run_frames(2);
    EXPECT_TRUE(find_text(h, "Click to type an exact frequency in Hz", "##Tooltip"));
    EXPECT_TRUE(h.edits.edits.empty());
}

TEST(BandCard, TitleAndThreeKnobsFollowTheBandColourWhileDynStaysAmber) {
    HeadlessEditor h;
    open_card(h, 3);
    const ImU32 colours[] = {AMBER, GREEN, BLUE};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        h.params->bands[3].mode.set_index(mode);
        h.run_frames(1);
        EXPECT_EQ(text_colour(h, "Band 4 \u00B7 B5", CARD_AREA_ID), colours[mode]);
        for (std::string_view cell : {FREQ_CELL, GAIN_CELL, Q_CELL})
            EXPECT_FALSE(stroke_points(h, cell, colours[mode]).empty()) << cell;
        EXPECT_FALSE(stroke_points(h, DYN_CELL, AMBER).empty());
        if (mode != 0) {
            EXPECT_TRUE(stroke_points(h, DYN_CELL, colours[mode]).empty());
        }
    }
}

TEST(BandCard, SoloIsExclusiveAndASecondClickTurnsItOff) {
    HeadlessEditor h;
    // Bands 2 and 5 soloed, as host automation can leave them.
    h.params->bands[1].solo.set_normalized(1.f);
    h.params->bands[4].solo.set_normalized(1.f);
    open_card(h, 2);
    click_centre(h, text_rect(h, "Solo"));
    std::vector<RecordedEdit> want = complete_edit(param_hash("solo_2"), 0.0);
    for (const auto& more :
         {complete_edit(param_hash("solo_5"), 0.0), complete_edit(param_hash("solo_3"), 1.0)})
        want.insert(want.end(), more.begin(), more.end());
    EXPECT_TRUE(edits_are(h.edits.edits, want));

    std::size_t seen = apply_edits(h, 0);
    h.run_frames(1);
    click_centre(h, text_rect(h, "SOLO"));
    EXPECT_TRUE(edits_are(edits_since(h, seen), complete_edit(param_hash("solo_3"), 0.0)));
    EXPECT_TRUE(h.state().undo_stack.empty());
}

TEST(BandCard, TypedFrequencyCommitsWhatReadsAsANumberClampedWithAnUndoSnapshot) {
    struct Case {
        const char* text;
        std::optional<double> hz; // none: the text does not read
    };
    const Case cases[] = {
        {" 440 ", 440.0},   {"1e3", 1000.0}, {"5", 20.0},
        {"25000", 20000.0}, {"-inf", 20.0},  {"+Infinity", 20000.0},
        {"2.5E3", 2500.0},  {".5e2", 50.0},  {"1k", {}},
        {"440 Hz", {}},     {"1,5", {}},     {"", {}},
        {"   ", {}},        {"nan", {}},     {"-NaN", {}},
        {"0x10", {}},       {"1e", {}},      {"--5", {}},
    };
    HeadlessEditor h;
    open_card(h, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        h.state().freq_editing = true;
        h.state().freq_text = c.text;
        h.run_frames(1);
        const std::size_t undo_before = h.state().undo_stack.size();
        const std::size_t from = h.edits.edits.size();
        h.key(platform::Key::Enter);
        h.run_frames(2);
        if (c.hz) {
            EXPECT_TRUE(edits_are(edits_since(h, from),
                                  complete_edit(param_hash("freq_4"), freq_position(*c.hz))));
            EXPECT_EQ(h.state().undo_stack.size(), undo_before + 1);
        } else {
            EXPECT_TRUE(edits_since(h, from).empty());
            EXPECT_EQ(h.state().undo_stack.size(), undo_before);
        }
        EXPECT_FALSE(h.state().freq_editing);
        EXPECT_EQ(h.state().freq_text, c.text);
    }
    // The snapshots hold the bands as they were before each edit: here the default 1000 Hz.
    EXPECT_EQ(h.state().undo_stack.front().bands[3].freq, 1000.f);
}

TEST(BandCard, TheFrequencyButtonOpensTheFieldWithTheRoundedValueWhichEnterCommits) {
    HeadlessEditor h;
    FloatParameter& freq = h.params->bands[3].freq;
    freq.set_normalized(freq.normalized_of(440.27f));
    h.state().redo_stack.push_back(EqSnapshot{});
    open_card(h, 3);
    click_centre(h, text_rect(h, "440 Hz"));
    EXPECT_TRUE(h.state().freq_editing);
    EXPECT_EQ(h.state().freq_text, "440.3");
    h.run_frames(1);
    EXPECT_FALSE(shown(h, "440 Hz")); // the field is in the button's place
    EXPECT_TRUE(h.edits.edits.empty());

    // Enter commits though the field never had the keyboard focus.
    h.key(platform::Key::Enter);
    h.run_frames(2);
    EXPECT_TRUE(
        edits_are(h.edits.edits, complete_edit(param_hash("freq_4"), freq_position(440.3))));
    ASSERT_EQ(h.state().undo_stack.size(), 1u);
    EXPECT_FLOAT_EQ(h.state().undo_stack[0].bands[3].freq, freq.plain());
    EXPECT_TRUE(h.state().redo_stack.empty());
    EXPECT_FALSE(h.state().freq_editing);
}

TEST(BandCard, TypedTextCommitsWhenTheFieldLosesFocus) {
    HeadlessEditor h;
    open_card(h, 3);
    const ImRect button = text_rect(h, "1000 Hz");
    click_centre(h, button);
    h.run_frames(1);
    // Into the field, which replaced the button, to the end of the text, type, and click on the
    // card's background.
    click_centre(h, button);
    h.key(platform::Key::End);
    h.type_text("2");
    h.run_frames(2);
    EXPECT_EQ(h.state().freq_text, "1000.02");
    EXPECT_TRUE(h.edits.edits.empty());
    const ImRect side = text_rect(h, "Side");
    h.click_at(side.Max.x + 40.f, side.GetCenter().y);
    EXPECT_TRUE(
        edits_are(h.edits.edits, complete_edit(param_hash("freq_4"), freq_position(1000.02))));
    EXPECT_EQ(h.state().undo_stack.size(), 1u);
    EXPECT_FALSE(h.state().freq_editing);
}

TEST(BandCard, TypingSurvivesDeselectionAndCommitsToTheBandOfTheNextCard) {
    HeadlessEditor h;
    open_card(h, 3);
    h.state().freq_editing = true;
    h.state().freq_text = "500";
    h.run_frames(1);
    h.state().selected_band.reset();
    h.run_frames(2);
    EXPECT_TRUE(h.state().freq_editing);
    open_card(h, 1);
    EXPECT_FALSE(shown(h, "150 Hz")); // band 2 shows the field, not its button
    h.key(platform::Key::Enter);
    h.run_frames(2);
    EXPECT_TRUE(
        edits_are(h.edits.edits, complete_edit(param_hash("freq_2"), freq_position(500.0))));
}

TEST(BandCard, ChoiceRowsSendTheIndexOfTheLabelClickedAlsoWhenItIsSet) {
    HeadlessEditor h;
    h.params->bands[5].mode.set_index(1);
    h.params->bands[5].split.set_index(2);
    open_card(h, 5);
    struct Case {
        const char* label;
        const char* id;
        double value;
    };
    const Case cases[] = {{"Mid", "mode_6", 0.5},     {"Side", "mode_6", 1.0},
                          {"Stereo", "mode_6", 0.0},  {"Sustain", "split_6", 1.0},
                          {"Normal", "split_6", 0.0}, {"Transient", "split_6", 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t from = h.edits.edits.size();
        click_centre(h, text_rect(h, c.label));
        EXPECT_TRUE(edits_are(edits_since(h, from), complete_edit(param_hash(c.id), c.value)));
    }
    EXPECT_TRUE(h.state().undo_stack.empty());
}

TEST(BandCard, SlopeToggleShowsForTheCutsOnlyAndSendsTheOtherIndex) {
    HeadlessEditor h;
    open_card(h, 0);
    BandParams& b = h.params->bands[0];
    for (int shape = 0; shape < 7; ++shape) {
        SCOPED_TRACE(shape);
        b.shape.set_index(shape);
        h.run_frames(1);
        const bool cut = shape == 3 || shape == 4;
        EXPECT_EQ(shown(h, "dB/oct"), cut);
    }
    EXPECT_EQ(b.slope.plain(), 0); // kept while hidden
    b.shape.set_index(3);
    h.run_frames(1);
    for (int slope : {0, 1}) {
        b.slope.set_index(slope);
        h.run_frames(1);
        const std::size_t from = h.edits.edits.size();
        click_centre(h, text_rect(h, slope == 0 ? "12 dB/oct" : "24 dB/oct"));
        EXPECT_TRUE(edits_are(edits_since(h, from),
                              complete_edit(param_hash("slope_1"), slope == 0 ? 1.0 : 0.0)));
    }
    EXPECT_TRUE(h.state().undo_stack.empty());
}

TEST(BandCard, DeleteSendsSoloOffThenEnabledOffAndClearsTheSelectionWithoutUndo) {
    HeadlessEditor h;
    EqSnapshot earlier;
    earlier.bands[0].gain = 3.f;
    h.state().undo_stack.push_back(earlier);
    open_card(h, 6);
    click_centre(h, text_rect(h, "\u00D7 Delete Band"));
    std::vector<RecordedEdit> want = complete_edit(param_hash("solo_7"), 0.0);
    const std::vector<RecordedEdit> en = complete_edit(param_hash("en_7"), 0.0);
    want.insert(want.end(), en.begin(), en.end());
    EXPECT_TRUE(edits_are(h.edits.edits, want));
    EXPECT_FALSE(h.state().selected_band);
    ASSERT_EQ(h.state().undo_stack.size(), 1u);
    EXPECT_EQ(h.state().undo_stack[0], earlier);

    apply_edits(h, 0);
    h.run_frames(1);
    EXPECT_FALSE(shown(h, "Delete Band"));
}

} // namespace
} // namespace pv::test
