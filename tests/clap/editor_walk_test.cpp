// The rest of the editor, control by control, with real X events through the built library's
// CLAP entry while a test signal runs through it: the top bar's views, Freeze, Grab, Undo,
// Redo, Copy, A/B and preset list, the bottom bar's analyzer source and output slider, the
// graph's drag, wheel, double clicks, secondary click, Delete and Backspace keys, the window's
// resize corner, and the resonance panel's Cut and edge. (The band card, the bypass toggle, the
// views' panels and the handle click have window tests of their own.) Each control shows what
// it did: the host's edits or resize requests where it asks the host, the window's look where it
// only changes the editor's state.
//
// Where the bars' controls are is taken from the same editor run headless at the same size.

#include "tests/clap/editor_window.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"
#include "tests/platform/support/x11_fixture.h"
#include "tools/clap_host/host.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

using namespace pv::clap;
using Event = pv::test::EditorWindowRig::Event;
using pv::test::CompleteEdit;
using pv::test::host_edits;
using pv::test::Image;
using pv::test::Rgb;
using pv::test::Spot;
using pv::test::spot;
using pv::test::xvfb;

// Where a text is drawn in the default font, by its rectangle.
struct Place {
    ImRect rect;
    Spot centre() const { return spot(rect.GetCenter()); }
    // Inside the widget's highlight, left of its text: selectables reach half the item spacing
    // beyond their text.
    Spot beside() const {
        return {static_cast<int>(rect.Min.x) - 2, static_cast<int>(rect.GetCenter().y)};
    }
};

// The bars' and the resonance panel's controls, from the headless editor.
struct BarsLayout {
    Place eq, history, freeze, grab, undo, redo, copy, ab, presets, preset_row, source, output, cut;
};

BarsLayout bars_layout() {
    using namespace pv::test;
    HeadlessEditor h;
    h.run_frames(2);
    auto at = [&](const std::string& text, std::string_view owner = {}) {
        const std::vector<DrawnText> found = find_drawn_text(h, text, nullptr, owner);
        EXPECT_FALSE(found.empty()) << text;
        return Place{found.empty() ? ImRect() : found.front().rect};
    };
    BarsLayout l;
    l.eq = at("EQ");
    l.history = at("History");
    l.freeze = at("Freeze");
    l.grab = at("Grab (1.0k \u00B7 B5)");
    l.undo = at("Undo");
    l.redo = at("Redo");
    l.copy = at("Copy");
    l.ab = at("[A] / B");
    l.presets = at("Default Setting");
    l.source = at("Analyzer: Post");
    l.output = at("0.0 dB");
    const Spot box = l.presets.centre();
    h.click_at(static_cast<float>(box.x), static_cast<float>(box.y));
    h.run_frames(1);
    l.preset_row = at("Vocals - Presence & Air", "##Combo");
    h.key(pv::platform::Key::Escape);
    h.run_frames(2);
    // The panel's first card, for any resonance: its Cut button sits at the row's right end.
    h.state().view_mode = pv::ViewMode::ResonanceView;
    h.state().frozen = true;
    h.state().post_analyzer.resonances = {
        {.note = "B5", .freq_hz = 1000.f, .prominence_db = 12.f, .persistence = 0.5f, .q = 7.f}};
    h.run_frames(2);
    l.cut = at("Cut");
    return l;
}

// The toolkit's selected (or held) look of a selectable or button: its blue over the bar.
bool lit(const Image& img, Spot s) {
    const Rgb c = img.at(s.x, s.y);
    return c.b > c.r + 30;
}

// Pixels of the frozen spectrum's blue trace in the graph, left of the meter strip.
int frozen_trace(const Image& img) {
    int n = 0;
    for (int y = 40; y < 470; ++y)
        for (int x = 0; x < 870; ++x) {
            const Rgb c = img.at(x, y);
            n += c.b > 150 && c.b > c.r + 80 && c.g > c.r + 40;
        }
    return n;
}

// The band card's frame, just above its bottom edge at the window's centre less 14: its fill,
// nearly opaque over the graph.
bool card_shown(const Image& img) {
    const Rgb c = img.at(436, 462);
    return std::abs(c.r - 24) <= 3 && std::abs(c.g - 27) <= 3 && std::abs(c.b - 34) <= 3;
}

double value_of(const std::vector<CompleteEdit>& edits, const std::string& id) {
    double v = -1.0;
    for (const CompleteEdit& e : edits)
        if (e.id == id)
            v = e.value;
    return v;
}

// The last value sent for `id` among any events.
double last_value(const std::vector<Event>& events, const std::string& id) {
    double v = -1.0;
    for (const Event& e : events)
        if (e.type == CLAP_EVENT_PARAM_VALUE && e.param_id == pv::clap_host::string_id_hash(id))
            v = e.value;
    return v;
}

class EditorWalk : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb().ok()) << xvfb().error();
        at = bars_layout();
        ASSERT_TRUE(rig.open(true));
        rig.frames(10);
        ASSERT_TRUE(rig.received().empty());
    }
    void click(Spot s, unsigned button = 1) { rig.click(s.x, s.y, button); }
    // A screenshot with the pointer parked on the empty graph, off every hover look.
    Image look(const std::string& name) {
        rig.move(150, 80);
        return rig.screenshot(name);
    }

    BarsLayout at;
    pv::test::EditorWindowRig rig;
};

TEST_F(EditorWalk, TheBarsControlsDoWhatTheyShow) {
    // Views: History, then back to EQ; each label shows itself selected.
    click(at.history.centre());
    Image img = look("walk_history_view.png");
    EXPECT_TRUE(lit(img, at.history.beside()));
    EXPECT_FALSE(lit(img, at.eq.beside()));
    click(at.eq.centre());
    img = look("walk_eq_view.png");
    EXPECT_TRUE(lit(img, at.eq.beside()));
    EXPECT_FALSE(lit(img, at.history.beside()));

    // Freeze shows "Frozen", selected, and draws the held spectrum in blue over the live one; a
    // second click lets it go.
    click(at.freeze.centre());
    img = look("walk_frozen.png");
    EXPECT_TRUE(lit(img, at.freeze.beside()));
    EXPECT_GT(frozen_trace(img), 300);
    click(at.freeze.centre());
    img = look("walk_unfrozen.png");
    EXPECT_FALSE(lit(img, at.freeze.beside()));
    EXPECT_EQ(frozen_trace(img), 0);

    // The analyzer source: Post, then Pre+Post (shown selected), Pre, and Post again.
    const Spot source = at.source.centre();
    click(source);
    EXPECT_TRUE(lit(look("walk_source_pre_post.png"), at.source.beside()));
    click(source);
    click(source);
    EXPECT_FALSE(lit(look("walk_source_post.png"), at.source.beside()));
    EXPECT_TRUE(rig.received().empty()); // none of these is a parameter edit

    // The output slider: a drag of 22 points right over its 110 is one gesture up by a fifth.
    const Spot output = at.output.centre();
    rig.drag(output.x, output.y, 22, 0, 4);
    const std::vector<Event> drag = rig.received();
    ASSERT_GE(drag.size(), 3u);
    EXPECT_EQ(drag.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(drag.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const Event& e : drag)
        EXPECT_EQ(e.param_id, pv::clap_host::string_id_hash("out_gain"));
    EXPECT_NEAR(last_value(drag, "out_gain"), 0.7, 0.01);
    // A double click on it: back to 0 dB.
    const std::vector<Event> reset = rig.double_click_edit(output.x, output.y);
    ASSERT_FALSE(reset.empty());
    EXPECT_EQ(reset.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(last_value(reset, "out_gain"), 0.5);

    // Grab switches the first band on and selects it; Undo takes it back, Redo again: each a
    // restore of all eight bands (72 edits).
    click({static_cast<int>(at.grab.rect.Min.x) + 10, at.grab.centre().y});
    const auto grab = host_edits(rig.received());
    ASSERT_EQ(grab.size(), 4u);
    EXPECT_EQ(grab[0], (CompleteEdit{"en_1", 1.0}));
    EXPECT_NEAR(value_of(grab, "gain_1"), pv::test::db_normalized(-3.5), 1e-6);
    click(at.undo.centre());
    const auto undo = host_edits(rig.received());
    EXPECT_EQ(undo.size(), 72u);
    EXPECT_EQ(value_of(undo, "en_1"), 0.0);
    click(at.redo.centre());
    const auto redo = host_edits(rig.received());
    EXPECT_EQ(redo.size(), 72u);
    EXPECT_EQ(value_of(redo, "en_1"), 1.0);

    // Copy edits nothing; A/B then restores the copy (the same bands) into slot B, and back.
    click(at.copy.centre());
    EXPECT_TRUE(rig.received().empty());
    click(at.ab.centre());
    const auto to_b = host_edits(rig.received());
    EXPECT_EQ(to_b.size(), 72u);
    EXPECT_EQ(value_of(to_b, "en_1"), 1.0);
    click(at.ab.centre());
    EXPECT_EQ(host_edits(rig.received()).size(), 72u);

    // A factory preset from the list: its bands, band 1 selected, so its card shows.
    click(at.presets.centre());
    click(at.preset_row.centre());
    const auto preset = host_edits(rig.received());
    EXPECT_GT(preset.size(), 16u);
    EXPECT_EQ(value_of(preset, "en_1"), 1.0);
    EXPECT_TRUE(card_shown(rig.run_until(card_shown, "walk_preset_loaded.png")));
}

TEST_F(EditorWalk, TheGraphAnswersDragWheelDoubleClicksSecondaryClickAndDelete) {
    using pv::test::x_of;
    using pv::test::y_of;
    // Band 5 on at 3 kHz and +6 dB, by the host.
    rig.set("en_5", 1.0);
    rig.set("freq_5", pv::test::freq_normalized(3000.0));
    rig.set("gain_5", pv::test::db_normalized(6.0));
    rig.frames(4);
    const int hx = static_cast<int>(std::lround(x_of(3000.0)));
    const int hy = static_cast<int>(std::lround(y_of(6.0)));

    // A drag of the handle: one gesture on freq and one on gain, opened together.
    rig.drag(hx, hy, 40, 20, 4);
    const std::vector<Event> drag = rig.received();
    ASSERT_GE(drag.size(), 6u);
    EXPECT_EQ(drag[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(drag[1].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(drag.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    const double hz = 20.0 + std::pow(last_value(drag, "freq_5"), 4.0) * 19980.0;
    const double db = last_value(drag, "gain_5") * 36.0 - 18.0;
    EXPECT_GT(hz, 3000.0);
    EXPECT_LT(db, 6.0);
    const int nx = static_cast<int>(std::lround(x_of(hz)));
    const int ny = static_cast<int>(std::lround(y_of(db)));
    EXPECT_NEAR(nx, hx + 40, 2);
    EXPECT_NEAR(ny, hy + 20, 2);

    // The wheel over the handle: its Q.
    rig.wheel(nx, ny, 1);
    const auto wheel = host_edits(rig.received());
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].id, "q_5");
    EXPECT_GT(wheel[0].value, pv::test::q_normalized(1.0));

    // A double click on the handle: its gain back to 0 dB.
    rig.double_click(nx, ny);
    const auto reset = host_edits(rig.received());
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0], (CompleteEdit{"gain_5", 0.5}));

    // A secondary click on it (now on the 0 dB line): solo off, then the band off.
    click({nx, static_cast<int>(std::lround(y_of(0.0)))}, 3);
    const auto off = host_edits(rig.received());
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0], (CompleteEdit{"solo_5", 0.0}));
    EXPECT_EQ(off[1], (CompleteEdit{"en_5", 0.0}));

    // A double click on the empty graph: the first band that is off, on where the pointer is;
    // Delete, and then Backspace for the next such band, switches the selected band off again.
    // The second double click is far enough from the first that its first click cannot pair
    // with the first's second.
    for (const auto& [key, x, y] : {std::tuple{XK_Delete, 200, 100}, {XK_BackSpace, 300, 150}}) {
        SCOPED_TRACE(key == XK_Delete ? "Delete" : "Backspace");
        rig.double_click(x, y);
        const auto added = host_edits(rig.received());
        ASSERT_EQ(added.size(), 3u);
        EXPECT_EQ(added[0], (CompleteEdit{"en_1", 1.0}));
        EXPECT_EQ(added[1].id, "freq_1");
        EXPECT_NEAR(added[1].value, pv::test::freq_normalized(pv::test::freq_at(x)), 1e-4);
        EXPECT_EQ(added[2].id, "gain_1");
        EXPECT_NEAR(added[2].value, pv::test::db_normalized(pv::test::gain_at(y)), 1e-4);
        rig.key(key);
        const auto deleted = host_edits(rig.received());
        ASSERT_EQ(deleted.size(), 2u);
        EXPECT_EQ(deleted[0], (CompleteEdit{"solo_1", 0.0}));
        EXPECT_EQ(deleted[1], (CompleteEdit{"en_1", 0.0}));
    }
}

// The corner's grip: a drag asks the host for the size under the pointer, and the window
// follows (the host tool accepts every request).
TEST_F(EditorWalk, TheCornerDragAsksTheHostForTheNewSize) {
    rig.drag(892, 492, 60, 40, 4);
    const auto sizes = rig.host().resize_requests();
    ASSERT_FALSE(sizes.empty());
    // The pointer at (952, 532), 8 points short of the corner's far edge.
    EXPECT_EQ(sizes.back(), (std::pair<uint32_t, uint32_t>{960, 540}));
    const Image img = rig.run_until(
        [](const Image& i) {
            return i.at(450, 530) == Rgb{16, 18, 22};
        },
        "walk_resized.png");
    EXPECT_EQ(img.at(450, 530), (Rgb{16, 18, 22})); // the bottom bar, moved down
    EXPECT_EQ(img.at(933, 300), (Rgb{12, 14, 18})); // the meter strip, moved right
    EXPECT_TRUE(rig.received().empty());
}

TEST_F(EditorWalk, CutPlacesTheFirstListedResonanceOnTheFirstFreeBand) {
    rig.click(static_cast<int>(pv::test::view_label_centre("Resonance")), 18);
    // The signal's tones become persistent resonances: the first card's Cut button shows.
    const Spot cut = at.cut.centre();
    rig.run_until([&](const Image& i) { return lit(i, at.cut.beside()); }, "walk_resonances.png");
    click(cut);
    const auto edits = host_edits(rig.received());
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0], (CompleteEdit{"en_1", 1.0}));
    EXPECT_EQ(edits[1].id, "freq_1");
    const double hz = 20.0 + std::pow(edits[1].value, 4.0) * 19980.0;
    // One of the two tones, to within a bin of 48000 / 2048 Hz.
    EXPECT_TRUE(std::fabs(hz - 1000.0) < 24.0 || std::fabs(hz - 6000.0) < 24.0) << hz;
    EXPECT_EQ(edits[2].id, "gain_1");
    EXPECT_NEAR(edits[2].value, pv::test::db_normalized(-3.5), 1e-6);
    EXPECT_EQ(edits[3].id, "q_1");
    EXPECT_TRUE(card_shown(rig.run_until(card_shown, "walk_cut_placed.png"))); // the new cut's

    // The panel's edge: lighter under the pointer, white while dragged, and the panel keeps its
    // width of 215 (its edge at 685) after a drag 40 points to the left.
    const Rgb panel_fill{18, 20, 26};
    rig.move(686, 250);
    EXPECT_EQ(rig.screenshot("walk_panel_edge_hovered.png").at(685, 250), (Rgb{240, 240, 240}));
    rig.press(686, 250);
    rig.move(666, 250);
    rig.move(646, 250);
    EXPECT_EQ(rig.screenshot("walk_panel_edge_dragged.png").at(686, 250), (Rgb{255, 255, 255}));
    rig.release(646, 250);
    const Image after = look("walk_panel_edge_released.png");
    EXPECT_EQ(after.at(685, 250), (Rgb{60, 60, 60}));
    EXPECT_EQ(after.at(690, 250), panel_fill);
    EXPECT_NE(after.at(680, 250), panel_fill);
    EXPECT_TRUE(rig.received().empty());
}

} // namespace
