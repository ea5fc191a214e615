// The band card in the real editor window, opened through the built library's CLAP entry in a
// parent window of the test's own on a private X server: real X pointer, wheel and key events
// on every control of the card, what the host receives for each, and screenshots.
//
// The card opens as a user opens it on a new band: a LowCut in Mid mode that is still off, and
// a click on Grab, which switches it on at the grab target and selects it. Where the controls
// are is taken from the same editor run headless at the same size through the same steps; the
// window's own pixels confirm it where they can.

#include "framework/params/param_hash.h"
#include "tests/clap/editor_window.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"
#include "tests/platform/support/x11_fixture.h"
#include "tools/clap_host/host.h"

#include <X11/keysym.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace pv::clap;
using pv::clap_host::OutputEvents;
using pv::test::Image;
using pv::test::Rgb;
using pv::test::Spot;
using pv::test::spot;
using pv::test::xvfb;

constexpr Rgb GREEN{74, 222, 128};
constexpr Rgb BLUE{56, 189, 248};
constexpr Rgb AMBER{250, 204, 21};
constexpr Rgb KNOB_DISC{34, 37, 44}; // the dial's inner disc

// Band 1 as the host leaves it before Grab: off, a LowCut in Mid (CLAP values of the choices are
// their indices).
constexpr std::pair<const char*, double> LOW_CUT_MID[] = {{"shape_1", 3.0}, {"mode_1", 1.0}};
// Grab's text with no signal: the target is 1000 Hz.
const std::string GRAB = "Grab (1.0k \u00B7 B5)";

// Where the controls are, from the headless editor taken through the same steps.
struct CardLayout {
    Spot grab, freq, gain, q, dyn, solo, combo, bell_row, freq_button, slope, side, transient,
        delete_band;
};

CardLayout card_layout() {
    using namespace pv::test;
    HeadlessEditor h;
    h.params->bands[0].shape.set_index(3);
    h.params->bands[0].mode.set_index(1);
    h.run_frames(2);
    CardLayout l{};
    l.grab = spot(text_centre(h, GRAB));
    h.click_at(text_centre(h, GRAB));
    h.run_frames(3);
    EXPECT_EQ(h.state().selected_band, 0u);
    l.freq = spot(dial_centre(h, FREQ_CELL).value_or(ImVec2()));
    l.gain = spot(dial_centre(h, GAIN_CELL).value_or(ImVec2()));
    l.q = spot(dial_centre(h, Q_CELL).value_or(ImVec2()));
    l.dyn = spot(dial_centre(h, DYN_CELL).value_or(ImVec2()));
    l.solo = spot(text_centre(h, "Solo", CARD));
    l.combo = spot(text_centre(h, "LowCut", CARD));
    l.freq_button = spot(text_centre(h, "1000 Hz", CARD));
    l.slope = spot(text_centre(h, "12 dB/oct", CARD));
    l.side = spot(text_centre(h, "Side", CARD));
    l.transient = spot(text_centre(h, "Transient", CARD));
    l.delete_band = spot(text_centre(h, "\u00D7 Delete Band", CARD));
    h.click_at(text_centre(h, "LowCut", CARD));
    h.run_frames(1);
    l.bell_row = spot(text_centre(h, "Bell", SHAPE_POPUP));
    return l;
}

// Clusters of one colour in a rectangle of an image, by their centres (4-connected pixels).
std::vector<ImVec2> colour_blobs(const Image& img, Rgb colour, int x0, int y0, int x1, int y1) {
    std::vector<ImVec2> centres;
    std::vector<char> seen(static_cast<std::size_t>(img.width) * img.height, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * img.width + x;
            if (seen[i] || !(img.at(x, y) == colour))
                continue;
            double sx = 0, sy = 0;
            int n = 0;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[i] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                sx += px;
                sy += py;
                ++n;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int qx = px + dx, qy = py + dy;
                    if (qx < x0 || qy < y0 || qx >= x1 || qy >= y1)
                        continue;
                    const std::size_t j = static_cast<std::size_t>(qy) * img.width + qx;
                    if (!seen[j] && img.at(qx, qy) == colour) {
                        seen[j] = 1;
                        stack.emplace_back(qx, qy);
                    }
                }
            }
            if (n >= 40) // a dial's disc, not a stray anti-aliased pixel
                centres.emplace_back(static_cast<float>(sx / n), static_cast<float>(sy / n));
        }
    std::sort(centres.begin(), centres.end(), [](ImVec2 a, ImVec2 b) { return a.x < b.x; });
    return centres;
}

int count_colour(const Image& img, Rgb colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += img.at(x, y) == colour;
    return n;
}

// The rig's events at a spot.
struct Card {
    pv::test::EditorWindowRig rig;
    void click(Spot s) { rig.click(s.x, s.y); }
    void wheel_up(Spot s) { rig.wheel(s.x, s.y, 1); }
    void drag(Spot from, int dy, int steps) { rig.drag(from.x, from.y, 0, dy, steps); }
};

// One complete gesture on `id` with these values, as a host records it.
void expect_gesture(const std::vector<OutputEvents::Event>& events, const char* id,
                    std::vector<double> values) {
    SCOPED_TRACE(id);
    ASSERT_EQ(events.size(), values.size() + 2);
    EXPECT_EQ(events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& e : events)
        EXPECT_EQ(e.param_id, pv::param_hash(id));
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(events[i + 1].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_NEAR(events[i + 1].value, values[i], 1e-6);
    }
}

// Several complete edits, each of one parameter.
void expect_edits(const std::vector<OutputEvents::Event>& events,
                  const std::vector<pv::test::CompleteEdit>& edits) {
    pv::test::expect_edits(pv::test::host_edits(events), edits);
}

TEST(BandCardWindow, EveryControlOfTheCardAnswersRealPointerAndKeyEvents) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    const CardLayout at = card_layout();
    Card w;
    ASSERT_TRUE(w.rig.open());
    for (const auto& [id, value] : LOW_CUT_MID)
        w.rig.set(id, value);
    w.click(at.grab);
    // Grab: band 1 on at 1000 Hz, -3.5 dB and Q 4.
    const double q_grab = pv::test::q_normalized(4.0);
    const double gain_grab = pv::test::db_normalized(-3.5);
    expect_edits(w.rig.received(), {{"en_1", 1.0},
                                    {"freq_1", pv::test::freq_normalized(1000.0)},
                                    {"gain_1", gain_grab},
                                    {"q_1", q_grab}});

    w.rig.move(450, 200); // off Grab, whose hover text would cover the bar

    // The card: green (Mid) title, shape icon and FREQ, GAIN and Q arcs, the amber DYN arc, and
    // four dials where the headless layout has them.
    Image img = w.rig.screenshot("band_card_low_cut_mid.png");
    const int top = at.gain.y - 60, bottom = at.gain.y + 50;
    EXPECT_GT(count_colour(img, GREEN, 80, top, 760, bottom), 100);
    EXPECT_GT(count_colour(img, AMBER, at.q.x + 20, top, at.q.x + 120, bottom), 20);
    const std::vector<ImVec2> dials = colour_blobs(img, KNOB_DISC, 80, top, 760, bottom);
    ASSERT_EQ(dials.size(), 4u);
    EXPECT_NEAR(dials[1].x, at.gain.x, 1.5);
    EXPECT_NEAR(dials[1].y, at.gain.y, 1.5);
    EXPECT_NEAR(dials[2].x, at.q.x, 1.5);
    const int lit_before =
        count_colour(img, GREEN, at.gain.x - 30, at.gain.y - 30, at.gain.x + 30, at.gain.y + 30);

    // GAIN: an 80-pixel upward drag is one gesture of values rising by 0.0045 a point.
    w.drag(at.gain, -80, 4);
    const std::vector<OutputEvents::Event> drag = w.rig.received();
    ASSERT_GE(drag.size(), 3u);
    EXPECT_EQ(drag.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(drag.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    double last = gain_grab;
    for (std::size_t i = 1; i + 1 < drag.size(); ++i) {
        EXPECT_EQ(drag[i].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(drag[i].param_id, pv::param_hash("gain_1"));
        EXPECT_GT(drag[i].value, last);
        last = drag[i].value;
    }
    EXPECT_NEAR(last, gain_grab + 80 * 0.0045, 1e-5);
    img = w.rig.screenshot("band_card_after_gain_drag.png");
    EXPECT_GT(
        count_colour(img, GREEN, at.gain.x - 30, at.gain.y - 30, at.gain.x + 30, at.gain.y + 30),
        lit_before + 20);

    // Q: a wheel notch (50 points) steps by 0.04; a double click goes back to 1.0.
    w.wheel_up(at.q);
    expect_gesture(w.rig.received(), "q_1", {q_grab + 0.04});
    // DYN answers the wheel alike (FREQ below, once the title no longer matters).
    w.wheel_up(at.dyn);
    expect_gesture(w.rig.received(), "dyn_1", {0.5 + 0.04});
    const double q_default = pv::test::q_normalized(1.0);
    const std::vector<OutputEvents::Event> reset = w.rig.double_click_edit(at.q.x, at.q.y);
    auto is_value = [](const OutputEvents::Event& e) { return e.type == CLAP_EVENT_PARAM_VALUE; };
    // Empty gestures of single clicks, then the reset's gesture, which ends the list.
    const auto value = std::find_if(reset.begin(), reset.end(), is_value);
    ASSERT_NE(value, reset.end());
    ASSERT_EQ(reset.end() - value, 2);
    expect_gesture({value - 1, reset.end()}, "q_1", {q_default});

    // The choices, the slope toggle and the exclusive solo (CLAP carries an enum's index).
    w.click(at.side);
    expect_edits(w.rig.received(), {{"mode_1", 2.0}});
    w.click(at.transient);
    expect_edits(w.rig.received(), {{"split_1", 1.0}});
    w.click(at.slope);
    expect_edits(w.rig.received(), {{"slope_1", 1.0}});
    w.click(at.solo);
    expect_edits(w.rig.received(), {{"solo_1", 1.0}});
    img = w.rig.screenshot("band_card_side_soloed.png");
    EXPECT_GT(count_colour(img, BLUE, 80, top, 760, bottom), 100);
    EXPECT_EQ(count_colour(img, GREEN, 80, top, 760, bottom), 0);

    // The shape popup: Bell.
    w.click(at.combo);
    w.click(at.bell_row);
    expect_edits(w.rig.received(), {{"shape_1", 0.0}});

    // The typed frequency: into the field, the old text ("1000.0") out, 440 in, Enter.
    w.click(at.freq_button);
    w.click(at.freq_button);
    w.rig.key(XK_End);
    for (int i = 0; i < 6; ++i)
        w.rig.key(XK_BackSpace);
    for (unsigned long k : {XK_4, XK_4, XK_0})
        w.rig.key(k);
    EXPECT_TRUE(w.rig.received().empty());
    w.rig.key(XK_Return);
    expect_edits(w.rig.received(), {{"freq_1", pv::test::freq_normalized(440.0)}});
    w.wheel_up(at.freq);
    expect_gesture(w.rig.received(), "freq_1", {pv::test::freq_normalized(440.0) + 0.04});

    // Delete: solo off, then the band off; the card goes.
    w.click(at.delete_band);
    expect_edits(w.rig.received(), {{"solo_1", 0.0}, {"en_1", 0.0}});
    img = w.rig.screenshot("band_card_deleted.png");
    EXPECT_TRUE(colour_blobs(img, KNOB_DISC, 80, top, 760, bottom).empty());
}

} // namespace
