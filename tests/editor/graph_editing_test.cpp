// The graph's mouse and key handling in the headless editor, with synthetic pointer, wheel and
// key input: which band is hit, which edits go to the host in which order, and where an undo
// snapshot is taken.
#include "framework/params/param_hash.h"
#include "src/editor/undo.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <cmath>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <string>

namespace pv::test {
namespace {

using Kind = RecordedEdit::Kind;

uint32_t id(const std::string& field, std::size_t band_index) {
    return param_hash(field + "_" + std::to_string(band_index + 1));
}

RecordedEdit begin(uint32_t p) {
    return {Kind::Begin, p, 0};
}
RecordedEdit set(uint32_t p, double v) {
    return {Kind::Set, p, v};
}
RecordedEdit end(uint32_t p) {
    return {Kind::End, p, 0};
}
std::vector<RecordedEdit> whole(uint32_t p, double v) {
    return {begin(p), set(p, v), end(p)};
}
std::vector<RecordedEdit> operator+(std::vector<RecordedEdit> a,
                                    const std::vector<RecordedEdit>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Kinds and ids exactly, values within `tolerance` (the editor maps in single precision).
void expect_edits(const std::vector<RecordedEdit>& got, const std::vector<RecordedEdit>& want,
                  double tolerance = 1e-5) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].param_id, want[i].param_id);
        if (want[i].kind == Kind::Set) {
            EXPECT_NEAR(got[i].value, want[i].value, tolerance);
        }
    }
}

// Input at points of the graph's axes.
void click(HeadlessEditor& h, double x, double y, int button = 0) {
    h.click_at(static_cast<float>(x), static_cast<float>(y), button);
}
void double_click(HeadlessEditor& h, double x, double y) {
    h.double_click_at(static_cast<float>(x), static_cast<float>(y));
}
void wheel(HeadlessEditor& h, double x, double y, float steps) {
    h.move_pointer(static_cast<float>(x), static_cast<float>(y));
    h.run_frames(1);
    h.scroll(steps);
    h.run_frames(1);
}

// An editor with its first frames run, so the toolkit knows where its windows are.
struct Graph : HeadlessEditor {
    explicit Graph(std::initializer_list<std::pair<std::size_t, Band>> bands = {}) {
        for (const auto& [i, b] : bands)
            set_band(i, b);
        run_frames(2);
    }
};

TEST(GraphHitTest, NearestHandleWithinSixteenPointsTheLowerBandOnTies) {
    // Two bands at one spot: the lower is clicked, removed and dragged.
    {
        Graph g({{1, {.freq = 1000.f, .gain = 3.f}}, {4, {.freq = 1000.f, .gain = 3.f}}});
        const double x = x_of(1000), y = y_of(3);
        click(g, x + 2, y - 1);
        EXPECT_EQ(g.state().selected_band, 1u);
        const std::size_t m = g.mark();
        click(g, x, y, 1);
        expect_edits(g.edits_since(m), whole(id("solo", 1), 0) + whole(id("en", 1), 0));
        click(g, x, y);
        EXPECT_EQ(g.state().selected_band, 4u);
    }
    // The distance must be strictly below 16; the nearer band wins whatever its number. The
    // toolkit puts the pointer on whole points, so the handles are put there too.
    struct Case {
        float dx, dy;
        std::optional<std::size_t> selected;
    };
    const Case cases[] = {{15, 0, 6u},  {0, -15, 6u}, {11, 11, 6u}, {17, 0, {}},
                          {12, 11, {}}, {-6, 0, 2u},  {-4, 0, 6u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // Band 7's handle at (580, 254), band 3's 10 points left of it.
        Graph g({{2, {.freq = static_cast<float>(freq_at(570))}},
                 {6, {.freq = static_cast<float>(freq_at(580))}}});
        click(g, 580 + c.dx, 254 + c.dy);
        EXPECT_EQ(g.state().selected_band, c.selected);
    }
    // A handle beyond the graph's gain range is hit where it is drawn, on the edge.
    Graph g({{0, {.freq = 200.f, .gain = 18.f}}, {3, {.freq = 5000.f, .gain = -18.f}}});
    click(g, x_of(200), 36 + 4);
    EXPECT_EQ(g.state().selected_band, 0u);
    click(g, x_of(5000), 472 - 4);
    EXPECT_EQ(g.state().selected_band, 3u);
}

TEST(GraphKeys, DeleteOrBackspaceSwitchesTheSelectedBandOffWithAnUndoSnapshot) {
    struct Case {
        const char* what;
        platform::Key key;
        std::optional<std::size_t> selected;
        bool band_on, typing, switched;
    };
    const Case cases[] = {
        {"Delete", platform::Key::Delete, 5u, true, false, true},
        {"Backspace", platform::Key::Backspace, 5u, true, false, true},
        {"while the frequency is typed", platform::Key::Delete, 5u, true, true, false},
        {"without a selection", platform::Key::Delete, {}, true, false, false},
        {"with the selected band off", platform::Key::Backspace, 5u, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g({{5, {.en = c.band_on, .freq = 3000.f, .gain = 4.f}}});
        g.state().selected_band = c.selected;
        g.state().freq_editing = c.typing;
        // The pointer is over the top bar: the key works anywhere in the window.
        g.move_pointer(450, 18);
        const std::size_t m = g.mark();
        g.key(c.key);
        g.run_frames(2);
        if (!c.switched) {
            EXPECT_TRUE(g.edits_since(m).empty());
            EXPECT_TRUE(g.state().undo_stack.empty());
            EXPECT_EQ(g.state().selected_band, c.selected);
            continue;
        }
        expect_edits(g.edits_since(m), whole(id("solo", 5), 0) + whole(id("en", 5), 0));
        EXPECT_FALSE(g.state().selected_band);
        ASSERT_EQ(g.state().undo_stack.size(), 1u);
        EXPECT_TRUE(g.state().undo_stack[0].bands[5].enabled);
        EXPECT_FALSE(g.params->bands[5].en.plain());
        // Undo brings it back.
        undo_edit(g.state(), *g.params, g.edits);
        g.run_frames(1);
        EXPECT_TRUE(g.params->bands[5].en.plain());
        EXPECT_NEAR(g.params->bands[5].freq.plain(), 3000.f, 0.01f);
    }
}

TEST(GraphKeys, BackspaceInTheOutputSlidersTypedEntryLeavesTheSelectedBand) {
    Graph g({{5, {.en = true, .freq = 3000.f, .gain = 4.f}}});
    g.state().selected_band = 5u;
    const std::vector<DrawnText> slider = find_drawn_text(g, "0.0 dB");
    ASSERT_EQ(slider.size(), 1u);
    g.set_modifiers(false, true);
    g.click_at(slider[0].centre());
    g.set_modifiers(false, false);
    g.type_text("-3");
    g.run_frames(1);
    const std::size_t m = g.mark();
    g.key(platform::Key::Backspace);
    g.run_frames(1);
    g.key(platform::Key::Enter);
    g.run_frames(2);
    // The typed "-3" lost its last character: "-" reads as no value, and band 5 stays on.
    EXPECT_TRUE(g.edits_since(m).empty());
    EXPECT_TRUE(g.params->bands[5].en.plain());
    EXPECT_EQ(g.state().selected_band, 5u);
    EXPECT_TRUE(g.state().undo_stack.empty());
}

TEST(GraphDoubleClick, OnEmptyGraphAddsTheFirstFreeBandAtThePointer) {
    struct Case {
        double x, y; // whole points, as the toolkit gives the pointer
    };
    const Case cases[] = {{494, 254}, {115, 36} /* the top edge */, {800, 471}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Graph g({{0, {.freq = 60.f}}, {1, {.freq = 150.f}}, {3, {.freq = 16000.f}}});
        g.set_band(2, {.en = false, .freq = 400.f, .q = 3.f, .shape = 5, .mode = 2, .dyn = 4.f});
        const std::size_t m = g.mark();
        double_click(g, c.x, c.y);
        // Band 3 is the first that is off; only its enable, frequency and gain change.
        expect_edits(g.edits_since(m),
                     whole(id("en", 2), 1) + whole(id("freq", 2), freq_normalized(freq_at(c.x))) +
                         whole(id("gain", 2), db_normalized(gain_at(c.y))),
                     2e-5);
        EXPECT_EQ(g.state().selected_band, 2u);
        ASSERT_EQ(g.state().undo_stack.size(), 1u);
        EXPECT_FALSE(g.state().undo_stack[0].bands[2].enabled);
    }
    // All eight on: nothing, not even a snapshot.
    Graph g;
    for (std::size_t i = 0; i < 8; ++i)
        g.set_band(i, {.freq = 30.f + 10.f * static_cast<float>(i), .gain = -12.f});
    g.run_frames(1);
    const std::size_t m = g.mark();
    double_click(g, x_of(5000), y_of(6));
    EXPECT_TRUE(g.edits_since(m).empty());
    EXPECT_TRUE(g.state().undo_stack.empty());
    EXPECT_FALSE(g.state().selected_band);
}

TEST(GraphDoubleClick, OnAHandleSetsZeroDbOnlyAndSelects) {
    Graph g({{3, {.freq = 1000.f, .gain = 6.f, .q = 2.f, .shape = 1}}});
    const std::size_t m = g.mark();
    double_click(g, x_of(1000) + 3, y_of(6) - 3);
    // The first click selects and edits nothing; the second sets the gain alone.
    expect_edits(g.edits_since(m), whole(id("gain", 3), 0.5));
    EXPECT_EQ(g.state().selected_band, 3u);
    EXPECT_EQ(g.state().undo_stack.size(), 1u);
    EXPECT_EQ(g.state().undo_stack[0].bands[3].gain, 6.f);
    EXPECT_FALSE(g.state().dragged_band);
}

TEST(GraphClicks, SecondaryClickSwitchesOffWithoutUndoAndAClickOnlySelects) {
    Graph g({{0, {.freq = 100.f}}, {2, {.freq = 2000.f, .gain = -6.f}}});
    g.state().selected_band = 0;
    std::size_t m = g.mark();
    // Another band: off, solo too; the selection stays.
    click(g, x_of(2000), y_of(-6), 1);
    expect_edits(g.edits_since(m), whole(id("solo", 2), 0) + whole(id("en", 2), 0));
    EXPECT_EQ(g.state().selected_band, 0u);
    // The selected band: the selection goes with it.
    m = g.mark();
    click(g, x_of(100), y_of(0), 1);
    expect_edits(g.edits_since(m), whole(id("solo", 0), 0) + whole(id("en", 0), 0));
    EXPECT_FALSE(g.state().selected_band);
    // On empty graph: nothing.
    m = g.mark();
    click(g, x_of(500), y_of(10), 1);
    EXPECT_TRUE(g.edits_since(m).empty());
    EXPECT_TRUE(g.state().undo_stack.empty());

    // A click selects and sends nothing; a click on empty graph keeps the selection.
    g.set_band(6, {.freq = 8000.f, .gain = 9.f});
    g.run_frames(1);
    m = g.mark();
    click(g, x_of(8000), y_of(9));
    EXPECT_EQ(g.state().selected_band, 6u);
    click(g, x_of(300), y_of(-9));
    EXPECT_EQ(g.state().selected_band, 6u);
    EXPECT_TRUE(g.edits_since(m).empty());
    EXPECT_TRUE(g.state().undo_stack.empty());
}

TEST(GraphDrag, OneGestureOnFrequencyAndGainFromStartToStop) {
    struct Case {
        const char* what;
        ImVec2 to;
        double freq, gain; // where the band ends
    };
    const Case cases[] = {
        {"within the graph", ImVec2(669, 166), freq_at(669), gain_at(166)},
        {"beyond its edges", ImVec2(-50, 600), 20, -15},
        {"beyond the top right", ImVec2(1200, -40), 19999.992, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g({{1, {.freq = 1000.f}}});
        const std::size_t m = g.mark();
        g.drag(ImVec2(494, 254), c.to, 4);
        const auto e = g.edits_since(m);
        // Begin both at the start, one pair of sets per moved frame, end both at the stop.
        ASSERT_EQ(e.size(), 4u + 2u * 4u);
        std::vector<RecordedEdit> want = {begin(id("freq", 1)), begin(id("gain", 1))};
        for (std::size_t k = 0; k < 4; ++k) {
            want.push_back(set(id("freq", 1), e[2 + 2 * k].value));
            want.push_back(set(id("gain", 1), e[3 + 2 * k].value));
        }
        want.push_back(end(id("freq", 1)));
        want.push_back(end(id("gain", 1)));
        expect_edits(e, want);
        EXPECT_NEAR(e[8].value, freq_normalized(c.freq), 2e-5);
        EXPECT_NEAR(e[9].value, db_normalized(c.gain), 1e-5);
        EXPECT_EQ(g.state().selected_band, 1u);
        EXPECT_FALSE(g.state().dragged_band);
        ASSERT_EQ(g.state().undo_stack.size(), 1u);
        EXPECT_EQ(g.state().undo_stack[0].bands[1].freq, 1000.f);
    }
}

TEST(GraphDrag, ShiftMovesByAFractionAndReleasingItJumpsToThePointer) {
    Graph g({{2, {.freq = 1000.f}}});
    const double x0 = x_of(1000), y0 = 254; // the handle; the pointer goes down at (494, 254)
    g.set_modifiers(true);
    g.move_pointer(494, 254);
    g.press();
    g.run_frames(1);
    for (int i = 1; i <= 5; ++i) {
        g.move_pointer(static_cast<float>(494 + 20 * i), static_cast<float>(254 + 8 * i));
        g.run_frames(1);
    }
    // The drag starts in the first moved frame (past the toolkit's threshold), so every frame's
    // movement counts: 100 by 40 points move the handle 15 by 6.
    const BandParams& b = g.params->bands[2];
    EXPECT_NEAR(x_of(b.freq.plain()), x0 + 15, 0.02);
    EXPECT_NEAR(y_of(b.gain.plain()), y0 + 6, 0.02);
    EXPECT_EQ(g.state().dragged_band, 2u);
    g.set_modifiers(false);
    g.move_pointer(595, 295);
    g.run_frames(1);
    EXPECT_NEAR(x_of(b.freq.plain()), 595, 0.02);
    EXPECT_NEAR(y_of(b.gain.plain()), 295, 0.02);
    g.release();
    g.run_frames(1);
    EXPECT_FALSE(g.state().dragged_band);
    EXPECT_EQ(g.state().undo_stack.size(), 1u);
}

TEST(GraphDrag, ADragFromEmptyGraphMovesNothingEvenOverAHandle) {
    Graph g({{4, {.freq = 1000.f}}});
    g.state().selected_band = 4;
    const std::size_t m = g.mark();
    g.drag(ImVec2(static_cast<float>(x_of(100)), 254), ImVec2(static_cast<float>(x_of(5000)), 254),
           12);
    EXPECT_TRUE(g.edits_since(m).empty());
    EXPECT_TRUE(g.state().undo_stack.empty());
    EXPECT_FALSE(g.state().dragged_band);
    EXPECT_EQ(g.params->bands[4].freq.plain(), 1000.f);
}

TEST(GraphDrag, TheGesturesCloseWhenTheGraphIsNoLongerHeld) {
    // The toolkit can drop its active item without a release, as when the window closes
    // mid-drag and opens again: the host must not be left with open gestures.
    Graph g({{0, {.freq = 500.f}}});
    g.move_pointer(static_cast<float>(x_of(500)), 254);
    g.press();
    g.run_frames(1);
    g.move_pointer(static_cast<float>(x_of(500)) + 30, 254);
    g.run_frames(1);
    ASSERT_EQ(g.state().dragged_band, 0u);
    g.session.with_current([] { ImGui::ClearActiveID(); });
    const std::size_t m = g.mark();
    g.run_frames(1);
    expect_edits(g.edits_since(m), {end(id("freq", 0)), end(id("gain", 0))});
    EXPECT_FALSE(g.state().dragged_band);
    g.release();
    g.run_frames(1);
    EXPECT_EQ(g.edits_since(m).size(), 2u);
}

TEST(GraphWheel, ChangesTheQOfTheBandUnderThePointerOrElseTheSelectedOne) {
    struct Case {
        const char* what;
        float q;
        float steps; // 50 points each
        bool shift;
        bool over_handle;
        std::optional<std::size_t> selected;
        std::optional<double> q_after; // of band 1; none: no edit at all
    };
    const Case cases[] = {
        {"one step up", 1.f, 1.f, false, true, {}, 1.15},
        {"one step down", 1.f, -1.f, false, true, {}, 0.85},
        {"fine with Shift", 1.f, 1.f, true, true, {}, 1.0375},
        {"at most 35 % a frame", 1.f, 3.f, false, true, {}, 1.35},
        {"at most 25 % down", 4.f, -3.f, false, true, {}, 3.0},
        {"held at 16", 16.f, 1.f, false, true, {}, 16.0},
        {"up to 16", 15.f, 1.f, false, true, {}, 16.0},
        {"held at 0.2", 0.2f, -1.f, false, true, {}, 0.2},
        {"over empty graph, the selected band", 2.f, 1.f, false, false, 1u, 2.3},
        {"over empty graph, nothing selected", 2.f, 1.f, false, false, {}, {}},
        {"the band under the pointer before the selected one", 2.f, 1.f, false, true, 5u, 2.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g({{1, {.freq = 700.f, .gain = 3.f, .q = c.q}}, {5, {.freq = 9000.f, .q = 4.f}}});
        g.state().selected_band = c.selected;
        g.set_modifiers(c.shift);
        const std::size_t m = g.mark();
        wheel(g, c.over_handle ? x_of(700) : x_of(150), c.over_handle ? y_of(3) : y_of(-10),
              c.steps);
        if (!c.q_after) {
            EXPECT_TRUE(g.edits_since(m).empty());
            continue;
        }
        expect_edits(g.edits_since(m), whole(id("q", 1), q_normalized(*c.q_after)));
        EXPECT_TRUE(g.state().undo_stack.empty());
    }
    // A selected band that is off, and a wheel over the meter strip, do nothing.
    Graph g({{1, {.en = false, .freq = 700.f}}});
    g.state().selected_band = 1;
    const std::size_t m = g.mark();
    wheel(g, x_of(150), y_of(-10), 1.f);
    g.set_band(1, {.freq = 700.f});
    wheel(g, 886, 300, 1.f);
    EXPECT_TRUE(g.edits_since(m).empty());
}

} // namespace
} // namespace pv::test
