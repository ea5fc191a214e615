// The bottom bar and the framework's parameter slider, used by clicks, drags and typing.
#include "src/editor/draw_helpers.h"
#include "src/editor/param_edits.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <cmath>
#include <gtest/gtest.h>

namespace pv::test {
namespace {

TEST(BottomBar, ThreeClicksCycleTheSourceAndOnlyPrePostLooksSelected) {
    HeadlessEditor h;
    h.run_frames(2);
    const ImU32 selected = style_colour(h, ImGuiCol_Header);
    const ImVec2 at = text_centre(h, "Analyzer: Post");
    struct Step {
        const char* text;
        AnalyzerSource source;
    };
    const Step steps[] = {{"Analyzer: Pre+Post", AnalyzerSource::PrePost},
                          {"Analyzer: Pre", AnalyzerSource::Pre},
                          {"Analyzer: Post", AnalyzerSource::Post}};
    EXPECT_FALSE(filled_at(h, ImVec2(at.x, at.y), selected));
    for (const Step& s : steps) {
        h.click_at(at.x, at.y);
        EXPECT_EQ(h.state().analyzer_source, s.source);
        h.move_pointer(300.f, 250.f); // away, so that only the selected look may fill it
        h.run_frames(1);
        const std::vector<DrawnText> drawn = find_drawn_text(h, s.text);
        ASSERT_EQ(drawn.size(), 1u) << s.text;
        EXPECT_EQ(filled_at(h, drawn[0].centre(), selected), s.source == AnalyzerSource::PrePost)
            << s.text;
    }
    EXPECT_TRUE(h.edits.edits.empty());

    const std::vector<DrawnText> latency =
        find_drawn_text(h, "Zero Latency", font_of(h, platform::FontStyle::Proportional, 10.5f));
    ASSERT_EQ(latency.size(), 1u);
    EXPECT_EQ(latency[0].colour, rgb(145, 152, 165));
    EXPECT_EQ(
        find_drawn_text(h, "Output", font_of(h, platform::FontStyle::Proportional, 10.5f)).size(),
        1u);
    h.move_pointer(at.x, at.y);
    h.run_frames(3);
    EXPECT_FALSE(find_drawn_text(h, "Click to cycle Pre / Post / Pre+Post spectrum").empty());
}

class OutputSlider : public testing::Test {
protected:
    void SetUp() override {
        h.run_frames(2);
        const std::vector<DrawnText> text = find_drawn_text(h, "0.0 dB");
        ASSERT_EQ(text.size(), 1u);
        centre = text[0].centre();
    }
    uint32_t id() const { return pv::param_id(*h.params, h.params->out_gain); }

    HeadlessEditor h;
    ImVec2 centre;
};

TEST_F(OutputSlider, ADragIsOneGestureFromPressToReleaseWithValuesOnSteps) {
    h.drag(centre, ImVec2(centre.x + 30.f, centre.y), 6);
    const auto& e = h.edits.edits;
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front().kind, RecordedEdit::Kind::Begin);
    EXPECT_EQ(e.back().kind, RecordedEdit::Kind::End);
    double last = 0.5;
    for (std::size_t i = 1; i + 1 < e.size(); ++i) {
        EXPECT_EQ(e[i].kind, RecordedEdit::Kind::Set) << i;
        EXPECT_EQ(e[i].param_id, id());
        EXPECT_GT(e[i].value, last); // moving right only raises it
        last = e[i].value;
        // Each value is that of a 0.1 dB step of -18..18 dB.
        const double db = -18.0 + 36.0 * e[i].value;
        EXPECT_NEAR(db * 10.0, std::round(db * 10.0), 1e-3) << db;
    }
    // The slider's width spans the range: 30 of 110 points are 30 / 110 of 36 dB.
    EXPECT_NEAR(last, 0.5 + 30.0 / 110.0, 0.1 / 36.0 + 1e-6);
    EXPECT_TRUE(h.state().undo_stack.empty());

    // Shift drags ten times finer.
    h.edits.edits.clear();
    h.run_frames(20); // past the double-click time
    h.set_modifiers(true);
    h.drag(centre, ImVec2(centre.x + 30.f, centre.y), 6);
    h.set_modifiers(false);
    ASSERT_GE(h.edits.edits.size(), 3u);
    EXPECT_NEAR(h.edits.edits[h.edits.edits.size() - 2].value, last + 3.0 / 110.0,
                0.1 / 36.0 + 1e-6);
}

TEST_F(OutputSlider, APressWithoutMotionOpensAndClosesAGestureWithoutAValue) {
    h.click_at(centre.x, centre.y);
    ASSERT_EQ(h.edits.edits.size(), 2u);
    EXPECT_EQ(h.edits.edits[0].kind, RecordedEdit::Kind::Begin);
    EXPECT_EQ(h.edits.edits[1].kind, RecordedEdit::Kind::End);
    EXPECT_EQ(h.edits.edits[1].param_id, id());
}

TEST_F(OutputSlider, DoubleClickResetsToTheDefault) {
    host_set(h.params->out_gain, 6.f);
    h.run_frames(1);
    EXPECT_EQ(find_drawn_text(h, "6.0 dB").size(), 1u); // automation shows in the next frame
    h.double_click_at(centre.x, centre.y);
    const std::vector<RecordedEdit>& e = h.edits.edits;
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[e.size() - 3].kind, RecordedEdit::Kind::Begin);
    EXPECT_EQ(e[e.size() - 2].kind, RecordedEdit::Kind::Set);
    EXPECT_EQ(e[e.size() - 2].value, 0.5);
    EXPECT_EQ(e.back().kind, RecordedEdit::Kind::End);
}

TEST_F(OutputSlider, CtrlClickTypesAValueReadByTheParametersOwnRule) {
    struct Case {
        const char* typed;
        std::optional<double> sent;
    };
    const Case cases[] = {{"-3.5", db_normalized(-3.5)},
                          {" 4 dB ", db_normalized(4.0)},
                          {"40", 1.0}, // clamped into the range
                          {"loud", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        h.edits.edits.clear();
        h.set_modifiers(false, true);
        h.click_at(centre.x, centre.y);
        h.set_modifiers(false, false);
        h.run_frames(1);
        EXPECT_TRUE(h.edits.edits.empty()); // no gesture for typing
        h.type_text(c.typed);
        h.run_frames(1);
        h.key(platform::Key::Enter);
        h.run_frames(2);
        if (c.sent) {
            expect_edits(complete_edits(*h.params, h.edits.edits), {{"out_gain", *c.sent}});
        } else {
            EXPECT_TRUE(h.edits.edits.empty());
        }
    }
    // Escape leaves the value.
    h.edits.edits.clear();
    h.set_modifiers(false, true);
    h.click_at(centre.x, centre.y);
    h.set_modifiers(false, false);
    h.type_text("9");
    h.run_frames(1);
    h.key(platform::Key::Escape);
    h.run_frames(2);
    EXPECT_TRUE(h.edits.edits.empty());
    EXPECT_EQ(find_drawn_text(h, "18.0 dB").size(), 1u); // the "40" typed before, clamped
}

} // namespace
} // namespace pv::test
