// The band card in the headless editor: its texts and colours, the exclusive solo, the typed
// frequency, the choice rows, the slope toggle and the delete button, through real frames and
// the edits they send.
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <gtest/gtest.h>
#include <string>

namespace pv::test {
namespace {

using platform::FontStyle;

constexpr ImU32 AMBER = IM_COL32(250, 204, 21, 255);
constexpr ImU32 GREEN = IM_COL32(74, 222, 128, 255);
constexpr ImU32 BLUE = IM_COL32(56, 189, 248, 255);
const std::string TITLE_4 = "Band 4 \u00B7 B5"; // band 4 at its default 1000 Hz

bool shown(HeadlessEditor& h, const std::string& text) {
    return !find_drawn_text(h, text, nullptr, CARD).empty();
}

std::vector<CompleteEdit> edits_from(HeadlessEditor& h, std::size_t from) {
    return complete_edits(*h.params, h.edits.edits, from);
}

TEST(BandCard, ShowsTheBandsTextsAndTheFrequencysHoverText) {
    HeadlessEditor h;
    h.open_card(3);
    struct Case {
        std::string text;
        std::string_view owner;
        ImFont* font; // the toolkit's default when null
    };
    ImFont* body_label = font_of(h, FontStyle::Proportional, 12.5f);
    ImFont* value = font_of(h, FontStyle::Monospace, 10.f);
    ImFont* caption = font_of(h, FontStyle::Proportional, 9.5f);
    const Case cases[] = {
        {TITLE_4, CARD, body_label},
        {"Solo", CARD, nullptr},
        {"Bell", CARD, nullptr},
        {"1000 Hz", CARD, nullptr},
        {"Stereo", CARD, nullptr},
        {"Mid", CARD, nullptr},
        {"Side", CARD, nullptr},
        {"Normal", CARD, nullptr},
        {"Transient", CARD, nullptr},
        {"Sustain", CARD, nullptr},
        {"\u00D7 Delete Band", CARD, nullptr},
        // The knobs' values in the monospace style, their captions smaller.
        {"1.0 kHz", FREQ_CELL, value},
        {"0.0 dB", GAIN_CELL, value},
        {"1.00", Q_CELL, value},
        {"0.0 dB", DYN_CELL, value},
        {"FREQ", FREQ_CELL, caption},
        {"GAIN", GAIN_CELL, caption},
        {"Q", Q_CELL, caption},
        {"DYN", DYN_CELL, caption},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(find_drawn_text(h, c.text, c.font, c.owner).empty()) << c.text;
    EXPECT_TRUE(find_drawn_text(h, "Click to type", nullptr, "##Tooltip").empty());

    const ImVec2 button = text_centre(h, "1000 Hz", CARD);
    h.move_pointer(button.x, button.y);
    h.run_frames(2);
    EXPECT_FALSE(
        find_drawn_text(h, "Click to type an exact frequency in Hz", nullptr, "##Tooltip").empty());
    EXPECT_TRUE(h.edits.edits.empty());
}

TEST(BandCard, TitleAndThreeKnobsFollowTheBandColourWhileDynStaysAmber) {
    HeadlessEditor h;
    h.open_card(3);
    ImFont* body_label = font_of(h, FontStyle::Proportional, 12.5f);
    const ImU32 colours[] = {AMBER, GREEN, BLUE};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        h.params->bands[3].mode.set_index(mode);
        h.run_frames(1);
        const std::vector<DrawnText> title = find_drawn_text(h, TITLE_4, body_label, CARD);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0].colour, colours[mode]);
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
    h.open_card(2);
    h.click_at(text_centre(h, "Solo", CARD));
    expect_edits(edits_from(h, 0), {{"solo_2", 0.0}, {"solo_5", 0.0}, {"solo_3", 1.0}});

    const std::size_t seen = h.edits.edits.size();
    h.run_frames(1);
    h.click_at(text_centre(h, "SOLO", CARD));
    expect_edits(edits_from(h, seen), {{"solo_3", 0.0}});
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
    h.open_card(3);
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
            expect_edits(edits_from(h, from), {{"freq_4", freq_normalized(*c.hz)}});
            EXPECT_EQ(h.state().undo_stack.size(), undo_before + 1);
        } else {
            EXPECT_EQ(h.edits.edits.size(), from);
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
    host_set(freq, 440.27f);
    h.state().redo_stack.push_back(EqSnapshot{});
    h.open_card(3);
    h.click_at(text_centre(h, "440 Hz", CARD));
    EXPECT_TRUE(h.state().freq_editing);
    EXPECT_EQ(h.state().freq_text, "440.3");
    h.run_frames(1);
    EXPECT_FALSE(shown(h, "440 Hz")); // the field is in the button's place
    EXPECT_TRUE(h.edits.edits.empty());

    // Enter commits though the field never had the keyboard focus.
    const float before = freq.plain();
    h.key(platform::Key::Enter);
    h.run_frames(2);
    expect_edits(edits_from(h, 0), {{"freq_4", freq_normalized(440.3)}});
    ASSERT_EQ(h.state().undo_stack.size(), 1u);
    EXPECT_FLOAT_EQ(h.state().undo_stack[0].bands[3].freq, before);
    EXPECT_TRUE(h.state().redo_stack.empty());
    EXPECT_FALSE(h.state().freq_editing);
}

TEST(BandCard, TypedTextCommitsWhenTheFieldLosesFocus) {
    HeadlessEditor h;
    h.open_card(3);
    const ImVec2 button = text_centre(h, "1000 Hz", CARD);
    h.click_at(button);
    h.run_frames(1);
    // Into the field, which replaced the button, to the end of the text, type, and click on the
    // card's background.
    h.click_at(button);
    h.key(platform::Key::End);
    h.type_text("2");
    h.run_frames(2);
    EXPECT_EQ(h.state().freq_text, "1000.02");
    EXPECT_TRUE(h.edits.edits.empty());
    const ImVec2 side = text_centre(h, "Side", CARD);
    h.click_at(side.x + 60.f, side.y);
    expect_edits(edits_from(h, 0), {{"freq_4", freq_normalized(1000.02)}});
    EXPECT_EQ(h.state().undo_stack.size(), 1u);
    EXPECT_FALSE(h.state().freq_editing);
}

TEST(BandCard, TypingSurvivesDeselectionAndCommitsToTheBandOfTheNextCard) {
    HeadlessEditor h;
    h.open_card(3);
    h.state().freq_editing = true;
    h.state().freq_text = "500";
    h.run_frames(1);
    h.state().selected_band.reset();
    h.run_frames(2);
    EXPECT_TRUE(h.state().freq_editing);
    h.open_card(1);
    EXPECT_FALSE(shown(h, "150 Hz")); // band 2 shows the field, not its button
    h.key(platform::Key::Enter);
    h.run_frames(2);
    expect_edits(edits_from(h, 0), {{"freq_2", freq_normalized(500.0)}});
}

TEST(BandCard, ChoiceRowsSendTheIndexOfTheLabelClickedAlsoWhenItIsSet) {
    HeadlessEditor h;
    h.params->bands[5].mode.set_index(1);
    h.params->bands[5].split.set_index(2);
    h.open_card(5);
    const CompleteEdit cases[] = {{"mode_6", 0.5},  {"mode_6", 1.0},  {"mode_6", 0.0},
                                  {"split_6", 1.0}, {"split_6", 0.0}, {"split_6", 0.5}};
    const char* labels[] = {"Mid", "Side", "Stereo", "Sustain", "Normal", "Transient"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(labels[i]);
        const std::size_t from = h.edits.edits.size();
        h.click_at(text_centre(h, labels[i], CARD));
        expect_edits(edits_from(h, from), {cases[i]});
    }
    EXPECT_TRUE(h.state().undo_stack.empty());
}

TEST(BandCard, SlopeToggleShowsForTheCutsOnlyAndSendsTheOtherIndex) {
    HeadlessEditor h;
    h.open_card(0);
    BandParams& b = h.params->bands[0];
    for (int shape = 0; shape < 7; ++shape) {
        SCOPED_TRACE(shape);
        b.shape.set_index(shape);
        h.run_frames(1);
        EXPECT_EQ(shown(h, "dB/oct"), shape == 3 || shape == 4);
    }
    EXPECT_EQ(b.slope.plain(), 0); // kept while hidden
    b.shape.set_index(3);
    h.run_frames(1);
    for (int slope : {0, 1}) {
        b.slope.set_index(slope);
        h.run_frames(1);
        const std::size_t from = h.edits.edits.size();
        h.click_at(text_centre(h, slope == 0 ? "12 dB/oct" : "24 dB/oct", CARD));
        expect_edits(edits_from(h, from), {{"slope_1", slope == 0 ? 1.0 : 0.0}});
    }
    EXPECT_TRUE(h.state().undo_stack.empty());
}

TEST(BandCard, DeleteSendsSoloOffThenEnabledOffAndClearsTheSelectionWithoutUndo) {
    HeadlessEditor h;
    EqSnapshot earlier;
    earlier.bands[0].gain = 3.f;
    h.state().undo_stack.push_back(earlier);
    h.open_card(6);
    h.click_at(text_centre(h, "\u00D7 Delete Band", CARD));
    expect_edits(edits_from(h, 0), {{"solo_7", 0.0}, {"en_7", 0.0}});
    EXPECT_FALSE(h.state().selected_band);
    ASSERT_EQ(h.state().undo_stack.size(), 1u);
    EXPECT_EQ(h.state().undo_stack[0], earlier);

    h.run_frames(1);
    EXPECT_FALSE(shown(h, "Delete Band"));
}

} // namespace
} // namespace pv::test
