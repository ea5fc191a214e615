// The resonance side panel: its texts, fonts and colours, its cards and the Cut buttons.
#include "src/editor/draw_helpers.h"
#include "src/editor/resonance_panel.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <gtest/gtest.h>

namespace pv::test {
namespace {

using platform::FontStyle;

ResonancePeak peak(const char* note, float freq, float prominence, float persistence, float q) {
    return {.note = note,
            .freq_hz = freq,
            .prominence_db = prominence,
            .persistence = persistence,
            .q = q};
}

// The resonance view with a list that the frozen scan leaves as it is put.
void show(HeadlessEditor& h, std::vector<ResonancePeak> list) {
    h.state().view_mode = ViewMode::ResonanceView;
    h.state().frozen = true;
    h.state().post_analyzer.resonances = std::move(list);
    h.run_frames(2);
}

TEST(ResonancePanel, AnEmptyListShowsTheHeaderCaptionAndHintAndNoCard) {
    HeadlessEditor h;
    show(h, {});
    const std::vector<DrawnText> header =
        find_drawn_text(h, "Resonance Scan", font_of(h, FontStyle::Strong, 12.5f));
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].colour, rgb(245, 185, 65));
    const std::vector<DrawnText> caption = find_drawn_text(
        h, "Ranked by prominence & persistence", font_of(h, FontStyle::Proportional, 10.f));
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(caption[0].colour, rgb(130, 138, 152));
    // The hint is wider than the panel and wraps inside its margins (685 + 10 to 900 - 10).
    ImFont* hint_font = font_of(h, FontStyle::Proportional, 11.f);
    const std::vector<DrawnText> first = find_drawn_text(h, "Play audio to detect", hint_font);
    const std::vector<DrawnText> last = find_drawn_text(h, "resonances...", hint_font);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(first[0].colour, rgb(120, 128, 142));
    EXPECT_GE(first[0].rect.Min.x, 695.f);
    EXPECT_LE(last[0].rect.Max.x, 890.f);
    // Separator of 6 and 12 points of space: the hint starts at least 18 below the caption.
    EXPECT_GE(first[0].rect.Min.y - caption[0].rect.Max.y, 18.f);
    EXPECT_FALSE(filled_at(h, ImVec2(790.f, first[0].rect.Min.y - 4.f), rgb(24, 27, 35)));
}

TEST(ResonancePanel, TitlesNotesAndStatisticsReadAsTheTemplatesSay) {
    HeadlessEditor h;
    show(h, {peak("A4", 440.f, 12.f, 0.19f, 7.2f), peak("B5", 999.6f, 6.04f, 1.f, 3.f),
             peak("B5", 1000.f, 25.56f, 0.507f, 4.f), peak("D#7", 2500.f, 8.f, 0.333f, 10.f)});
    ImFont* title = font_of(h, FontStyle::Strong, 11.f);
    ImFont* note = font_of(h, FontStyle::Monospace, 10.5f);
    ImFont* stats = font_of(h, FontStyle::Proportional, 10.f);
    const char* titles[] = {"1. 440 Hz", "2. 1000 Hz", "3. 1.00 kHz", "4. 2.50 kHz"};
    const char* notes[] = {"A4", "B5", "B5", "D#7"};
    const char* lines[] = {"+12.0 dB  (19%)", "+6.0 dB  (100%)", "+25.6 dB  (51%)",
                           "+8.0 dB  (33%)"};
    float previous_bottom = 0.f;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i]);
        const std::vector<DrawnText> t = find_drawn_text(h, titles[i], title);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].colour, rgb(225, 230, 240));
        EXPECT_GT(t[0].rect.Min.y, previous_bottom); // best first, top down
        // The note sits to the title's right, in amber monospace.
        bool note_found = false;
        for (const DrawnText& n : find_drawn_text(h, notes[i], note))
            if (std::abs(n.centre().y - t[0].centre().y) < 2.f && n.rect.Min.x > t[0].rect.Max.x) {
                note_found = true;
                EXPECT_EQ(n.colour, rgb(245, 185, 65));
            }
        EXPECT_TRUE(note_found);
        const std::vector<DrawnText> s = find_drawn_text(h, lines[i], stats);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].colour, rgb(145, 154, 168));
        // Each card is framed: its fill shows beside the text, inside the margins.
        EXPECT_TRUE(filled_at(h, ImVec2(s[0].rect.Min.x - 4.f, s[0].centre().y), rgb(24, 27, 35)));
        previous_bottom = s[0].rect.Max.y;
    }
    EXPECT_EQ(find_drawn_text(h, "Cut").size(), 4u);
}

TEST(ResonancePanel, CutPlacesTheCutInTheFirstFreeBandSelectsItAndIsNotUndoable) {
    HeadlessEditor h;
    h.params->bands[0].en.set_plain(true);
    h.params->bands[1].en.set_plain(true);
    h.params->bands[2].shape.set_index(static_cast<int32_t>(BandShape::LowCut));
    h.state().undo_stack.resize(2);
    show(h, {peak("D#7", 2500.f, 12.f, 0.19f, 7.2f)});
    const ImVec2 cut = text_centre(h, "Cut");
    h.click_at(cut.x, cut.y);
    const std::vector<CompleteEdit> third = {{"en_3", 1.0},
                                             {"freq_3", freq_normalized(2500.0)},
                                             {"gain_3", db_normalized(-3.5)},
                                             {"q_3", q_normalized(7.2f)}};
    expect_edits(complete_edits(*h.params, h.edits.edits), third);
    EXPECT_EQ(h.edits.edits.size(), 12u);
    EXPECT_EQ(h.state().selected_band, 2u);
    EXPECT_EQ(h.state().undo_stack.size(), 2u);
    EXPECT_TRUE(h.state().redo_stack.empty());

    // Again on the same card: the next free band.
    EXPECT_EQ(h.params->bands[2].shape.plain(), 3); // still a low cut
    h.edits.edits.clear();
    h.run_frames(20); // not a double click
    h.click_at(cut.x, cut.y);
    expect_edits(complete_edits(*h.params, h.edits.edits), {{"en_4", 1.0},
                                                            {"freq_4", freq_normalized(2500.0)},
                                                            {"gain_4", db_normalized(-3.5)},
                                                            {"q_4", q_normalized(7.2f)}});
    EXPECT_EQ(h.state().selected_band, 3u);

    // Every band on: nothing, and the selection stays.
    for (BandParams& b : h.params->bands)
        b.en.set_plain(true);
    h.edits.edits.clear();
    h.run_frames(20);
    h.click_at(cut.x, cut.y);
    EXPECT_TRUE(h.edits.edits.empty());
    EXPECT_EQ(h.state().selected_band, 3u);
}

TEST(ResonancePanel, TextTemplates) {
    EXPECT_EQ(resonance_title(peak("", 999.6f, 0, 0, 0), 0), "1. 1000 Hz");
    EXPECT_EQ(resonance_title(peak("", 12345.f, 0, 0, 0), 4), "5. 12.35 kHz");
    EXPECT_EQ(resonance_stats(peak("", 0, 12.f, 0.19f, 0)), "+12.0 dB  (19%)");
    EXPECT_EQ(resonance_stats(peak("", 0, 5.04f, 0.004f, 0)), "+5.0 dB  (0%)");
}

} // namespace
} // namespace pv::test
