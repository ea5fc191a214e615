// The top bar, used by clicks at the places where its texts are drawn.
#include "framework/gui/panels.h"
#include "src/editor/layout.h"
#include "src/editor/top_bar.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <gtest/gtest.h>

namespace pv::test {
namespace {

void click_text(HeadlessEditor& h, const std::string& text, ImFont* font = nullptr) {
    h.click_at(text_centre(h, text, {}, font));
}

bool side_panel_shown(HeadlessEditor& h) {
    bool shown = false;
    h.session.with_current([&] { shown = gui::find_panel_rect(side_panel_id()).has_value(); });
    return shown;
}

// The Grab target follows the first listed resonance; a frozen list stays as it is put.
void list_resonance(HeadlessEditor& h, float freq, float q) {
    h.state().frozen = true;
    h.state().post_analyzer.resonances = {ResonancePeak{
        .note = "", .freq_hz = freq, .prominence_db = 9.f, .persistence = 0.5f, .q = q}};
}

TEST(TopBar, ANewEditorShowsTheTitleTheDefaultTextsAndDisabledUndoAndRedo) {
    HeadlessEditor h;
    h.run_frames(2);
    const std::vector<DrawnText> brand =
        find_drawn_text(h, "Palvorin", font_of(h, platform::FontStyle::Proportional, 13.f));
    ASSERT_EQ(brand.size(), 1u);
    EXPECT_EQ(brand[0].colour, rgb(175, 182, 195));
    const std::vector<DrawnText> eq =
        find_drawn_text(h, "EQ", font_of(h, platform::FontStyle::Proportional, 17.f));
    ASSERT_EQ(eq.size(), 1u);
    EXPECT_EQ(eq[0].colour, rgb(245, 185, 65));
    // Silence: the target is 1000 Hz, B5.
    for (const char* text : {"EQ", "History", "Resonance", "Freeze", "Grab (1.0k \xC2\xB7 B5)",
                             "Active", "Copy", "[A] / B", "Redo", "Undo", "Default Setting"})
        EXPECT_FALSE(find_drawn_text(h, text).empty()) << text;
    // The right-hand group reads, left to right: presets, Undo, Redo, A/B, Copy, bypass, which
    // ends at the row's right end (900 less the margin of 12).
    const char* right[] = {"Default Setting", "Undo", "Redo", "[A] / B", "Copy", "Active"};
    for (std::size_t i = 0; i + 1 < std::size(right); ++i)
        EXPECT_LT(text_centre(h, right[i]).x, text_centre(h, right[i + 1]).x) << right[i];
    EXPECT_NEAR(find_drawn_text(h, "Active")[0].rect.Max.x, 888.f, 1.5f);

    // Disabled buttons ignore clicks.
    click_text(h, "Undo");
    click_text(h, "Redo");
    EXPECT_TRUE(h.edits.edits.empty());
    // Their text is dimmed; the enabled Copy's is not.
    EXPECT_NE(find_drawn_text(h, "Undo")[0].colour, find_drawn_text(h, "Copy")[0].colour);
}

TEST(TopBar, AViewClickShowsInTheSameFrame) {
    HeadlessEditor h;
    h.run_frames(2);
    EXPECT_FALSE(side_panel_shown(h));
    const ImVec2 c = text_centre(h, "Resonance");
    h.move_pointer(c.x, c.y);
    h.press();
    h.run_frames(1);
    h.release();
    h.run_frames(1); // the click's frame
    EXPECT_EQ(h.state().view_mode, ViewMode::ResonanceView);
    EXPECT_TRUE(side_panel_shown(h));
    EXPECT_FALSE(
        find_drawn_text(h, "Resonance Scan", font_of(h, platform::FontStyle::Strong, 12.5f))
            .empty());
    click_text(h, "History");
    EXPECT_EQ(h.state().view_mode, ViewMode::HistoryView);
    EXPECT_FALSE(side_panel_shown(h));
    click_text(h, "EQ");
    EXPECT_EQ(h.state().view_mode, ViewMode::EqView);
    EXPECT_TRUE(h.edits.edits.empty());
}

TEST(TopBar, FreezeCopiesTheSpectrumAndEverySwitchOnTakesAFreshCopy) {
    HeadlessEditor h;
    fill_ring_with_sine(*h.post_ring, 0.05, 0.5f);
    h.run_frames(3);
    click_text(h, "Freeze");
    ASSERT_TRUE(h.state().frozen);
    const std::vector<float> first = h.state().frozen_spectrum;
    ASSERT_EQ(first.size(), 1024u);
    EXPECT_TRUE(
        std::equal(first.begin(), first.end(), h.state().post_analyzer.smoothed_db.begin()));
    h.run_frames(1);
    EXPECT_FALSE(find_drawn_text(h, "Frozen").empty());

    click_text(h, "Frozen");
    EXPECT_FALSE(h.state().frozen);
    EXPECT_EQ(h.state().frozen_spectrum, first); // kept while off
    fill_ring_with_sine(*h.post_ring, 0.2, 0.5f);
    h.run_frames(3);
    click_text(h, "Freeze");
    ASSERT_TRUE(h.state().frozen);
    EXPECT_NE(h.state().frozen_spectrum, first);
    EXPECT_TRUE(std::equal(h.state().frozen_spectrum.begin(), h.state().frozen_spectrum.end(),
                           h.state().post_analyzer.smoothed_db.begin()));
}

TEST(TopBar, GrabCutsInTheFirstFreeBandAndSelectsIt) {
    HeadlessEditor h;
    for (BandParams& b : h.params->bands)
        b.en.set_plain(true);
    list_resonance(h, 2500.f, 7.2f);
    h.state().selected_band = 6;
    h.run_frames(2);
    const std::string grab = "Grab (2.5k \xC2\xB7 D#7)";
    click_text(h, grab);
    // Every band on: nothing.
    EXPECT_TRUE(h.edits.edits.empty());
    EXPECT_TRUE(h.state().undo_stack.empty());
    EXPECT_EQ(h.state().selected_band, 6u);

    h.params->bands[2].en.set_plain(false);
    h.params->bands[4].en.set_plain(false);
    h.params->bands[2].shape.set_index(static_cast<int32_t>(BandShape::LowCut));
    h.run_frames(1);
    click_text(h, grab);
    expect_edits(complete_edits(*h.params, h.edits.edits), {{"en_3", 1.0},
                                                            {"freq_3", freq_normalized(2500.0)},
                                                            {"gain_3", db_normalized(-3.5)},
                                                            {"q_3", q_normalized(7.2f)}});
    EXPECT_EQ(h.state().selected_band, 2u);
    ASSERT_EQ(h.state().undo_stack.size(), 1u);
    EXPECT_FALSE(h.state().undo_stack[0].bands[2].enabled);
    EXPECT_EQ(h.params->bands[2].shape.plain(), 3); // the shape stays a low cut
}

TEST(TopBar, TheGrabTextSwitchesToKilohertzAtExactly1000Hz) {
    struct Case {
        float freq;
        const char* text;
    };
    const Case cases[] = {{999.6f, "Grab (1000Hz \xC2\xB7 B5)"},
                          {1000.f, "Grab (1.0k \xC2\xB7 B5)"},
                          {440.f, "Grab (440Hz \xC2\xB7 A4)"},
                          {12345.f, "Grab (12.3k \xC2\xB7 G9)"}};
    for (const Case& c : cases) {
        HeadlessEditor h;
        list_resonance(h, c.freq, 4.f);
        h.run_frames(2);
        EXPECT_FALSE(find_drawn_text(h, c.text).empty()) << c.text;
        EXPECT_EQ(grab_text(c.freq), c.text);
    }
    EXPECT_EQ(grab_text(std::numeric_limits<float>::quiet_NaN()), "Grab (NaNHz \xC2\xB7 --)");
}

TEST(TopBar, TheBypassToggleFollowsTheParameterAndEditsIt) {
    HeadlessEditor h;
    h.run_frames(2);
    click_text(h, "Active");
    expect_edits(complete_edits(*h.params, h.edits.edits), {{"bypass", 1.0}});
    h.edits.edits.clear();
    h.move_pointer(450.f, 250.f); // off the toggle, so that the selected look shows alone
    h.run_frames(1);
    const std::vector<DrawnText> on = find_drawn_text(h, "BYPASSED");
    ASSERT_EQ(on.size(), 1u);
    EXPECT_TRUE(filled_at(h, ImVec2(on[0].rect.Min.x + 1.f, on[0].centre().y),
                          style_colour(h, ImGuiCol_Header)));
    click_text(h, "BYPASSED");
    expect_edits(complete_edits(*h.params, h.edits.edits), {{"bypass", 0.0}});
    EXPECT_TRUE(h.state().undo_stack.empty());
    // Host automation shows in the next frame.
    h.params->bypass.set_plain(false);
    h.run_frames(1);
    EXPECT_FALSE(find_drawn_text(h, "Active").empty());
}

TEST(TopBar, CopyAbUndoAndRedoRunFromTheirButtons) {
    HeadlessEditor h;
    h.params->bands[0].en.set_plain(true);
    h.run_frames(2);
    click_text(h, "[A] / B");
    EXPECT_TRUE(h.state().slot_b_active);
    // Slot B's first band, as it started: off.
    const std::vector<CompleteEdit> ab = complete_edits(*h.params, h.edits.edits);
    ASSERT_EQ(ab.size(), 72u);
    EXPECT_EQ(ab[0], (CompleteEdit{"en_1", 0.0}));
    h.edits.edits.clear();
    h.run_frames(1);
    click_text(h, "Copy");
    EXPECT_TRUE(h.edits.edits.empty());
    EXPECT_FALSE(h.state().slot_a.bands[0].enabled); // B is current: Copy wrote A
    EXPECT_FALSE(find_drawn_text(h, "A / [B]").empty());

    // A Grab makes Undo available; Undo makes Redo available and Undo unavailable again.
    list_resonance(h, 440.f, 5.f);
    h.run_frames(1);
    click_text(h, "Grab (440Hz \xC2\xB7 A4)");
    h.edits.edits.clear();
    h.run_frames(1);
    click_text(h, "Undo");
    EXPECT_EQ(complete_edits(*h.params, h.edits.edits).size(), 72u);
    EXPECT_TRUE(h.state().undo_stack.empty());
    EXPECT_EQ(h.state().redo_stack.size(), 1u);
    EXPECT_EQ(h.state().selected_band, 0u); // Undo leaves the selection
    h.edits.edits.clear();
    h.run_frames(1);
    EXPECT_FALSE(h.params->bands[0].en.plain());
    click_text(h, "Undo"); // disabled again
    EXPECT_TRUE(h.edits.edits.empty());
    click_text(h, "Redo");
    EXPECT_EQ(complete_edits(*h.params, h.edits.edits).size(), 72u);
    EXPECT_TRUE(h.params->bands[0].en.plain());
}

TEST(TopBar, HoverTextsNameWhatTheButtonsDo) {
    struct Case {
        const char* text;
        const char* hover;
    };
    const Case cases[] = {
        {"Freeze", "Freeze current spectrum as a visual reference"},
        {"Grab (1.0k \xC2\xB7 B5)",
         "Snap a surgical cut onto the most prominent persistent resonance"},
        {"Copy", "Copy current EQ state to the other A/B slot"},
        {"[A] / B", "Toggle between A and B EQ states"},
    };
    for (const Case& c : cases) {
        HeadlessEditor h;
        h.run_frames(2);
        const ImVec2 at = text_centre(h, c.text);
        h.move_pointer(at.x, at.y);
        h.run_frames(3);
        EXPECT_FALSE(find_drawn_text(h, c.hover).empty()) << c.text;
    }
}

TEST(TopBar, AtTheSmallestWindowTheRightGroupStaysOffTheLeftPart) {
    HeadlessEditor h;
    h.params->editor_state->set_size({760, 420});
    list_resonance(h, 999.6f, 4.f); // the widest Grab text
    h.run_frames(2);
    const std::vector<DrawnText> grab = find_drawn_text(h, "Grab (1000Hz \xC2\xB7 B5)");
    ASSERT_EQ(grab.size(), 1u);
    // The preset box, 175 wide, would reach over the Grab button: it narrows to the room left.
    const float gap = grab[0].rect.Max.x + 8.f;
    EXPECT_FALSE(filled_at(h, ImVec2(gap, 18.f), style_colour(h, ImGuiCol_FrameBg)));
    h.click_at(gap, 18.f);
    h.run_frames(1);
    EXPECT_TRUE(find_drawn_text(h, "Lo-Fi Radio").empty());
    h.click_at(text_centre(h, "Undo").x - 40.f, 18.f);
    h.run_frames(1);
    EXPECT_FALSE(find_drawn_text(h, "Lo-Fi Radio").empty());
    h.key(platform::Key::Escape);
    h.run_frames(2);
    // Its own buttons are all there and usable.
    click_text(h, "Active");
    EXPECT_EQ(complete_edits(*h.params, h.edits.edits).size(), 1u);
}

} // namespace
} // namespace pv::test
