// The knob: its wheel rule, its dial as drawn, and its gestures on the band card's knobs in the
// headless editor.
#include "framework/params/param_hash.h"
#include "src/editor/knob.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace pv::test {
namespace {

using Kind = RecordedEdit::Kind;
constexpr double PI = std::numbers::pi;
constexpr ImU32 AMBER = IM_COL32(250, 204, 21, 255);
constexpr ImU32 POINTER = IM_COL32(240, 244, 250, 255);

// The difference of two angles, folded into (-π, π].
double angle_between(double a, double b) {
    return std::remainder(a - b, 2.0 * PI);
}

double angle_of(ImVec2 p, ImVec2 centre) {
    return std::atan2(static_cast<double>(p.y - centre.y), static_cast<double>(p.x - centre.x));
}

TEST(Knob, WheelStepsByTheRawAmountBeyondTheDeadBandElseByTheSmoothedOne) {
    struct Case {
        float raw, smoothed;
        bool shift;
        std::optional<float> step;
    };
    const Case cases[] = {
        {50.f, 0.f, false, 0.04f},        {-50.f, 0.f, false, -0.04f},
        {120.f, 0.f, false, 0.08f},       {-120.f, 0.f, false, -0.08f}, // clamped from 0.096
        {120.f, 0.f, true, 0.0192f},      {0.005f, 30.f, false, 0.024f},
        {0.02f, 30.f, false, 0.000016f},  {0.01f, 0.f, false, {}},
        {-0.01f, 0.f, false, {}},         {0.005f, 0.01f, false, {}},
        {0.f, -0.02f, true, -0.0000032f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " / " << c.smoothed << " shift " << c.shift);
        const std::optional<float> step = knob_wheel_step(c.raw, c.smoothed, c.shift);
        ASSERT_EQ(step.has_value(), c.step.has_value());
        if (step) {
            EXPECT_NEAR(*step, *c.step, 1e-7);
        }
    }
}

TEST(Knob, ValueArcLightsWholeSegmentsAndThePointerFollowsTheValue) {
    struct Case {
        float v;
        int segments;
    };
    // round(24 v) with halves away from zero, at least one. The pointer of v = 0 points to the
    // lower left, of 0.5 straight up and of 1 to the lower right.
    const Case cases[] = {{0.f, 1}, {0.02f, 1}, {0.0625f, 2}, {0.5f, 12}, {0.77f, 18}, {1.f, 24}};
    HeadlessEditor h;
    h.open_card(0);
    FloatParameter& gain = h.params->bands[0].gain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        gain.set_normalized(c.v);
        h.run_frames(1);
        const std::optional<ImVec2> centre = dial_centre(h, GAIN_CELL);
        ASSERT_TRUE(centre);
        const double r = 0.42 * 46.0; // GAIN's dial is 46 points
        const std::vector<ImVec2> arc = stroke_points(h, GAIN_CELL, AMBER);
        ASSERT_EQ(arc.size(), static_cast<std::size_t>(c.segments + 1));
        for (std::size_t k = 0; k < arc.size(); ++k) {
            const double a = 3.0 * PI / 4.0 + static_cast<double>(k) / 24.0 * 1.5 * PI;
            EXPECT_NEAR(angle_between(angle_of(arc[k], *centre), a), 0.0, 1e-3) << k;
            EXPECT_NEAR(std::hypot(arc[k].x - centre->x, arc[k].y - centre->y), r + 3.0, 1e-3);
        }
        // The pointer: its middle lies at the mean of its two radii, on the value's angle. The
        // toolkit draws lines half a point down and right of their ends.
        const std::vector<ImVec2> pointer = positions_of(vertices(h, GAIN_CELL), POINTER);
        ASSERT_FALSE(pointer.empty());
        const ImVec2 mean = centroid(pointer);
        const ImVec2 mid(mean.x - 0.5f, mean.y - 0.5f);
        EXPECT_NEAR(angle_between(angle_of(mid, *centre), 0.75 * PI + c.v * 1.5 * PI), 0.0, 1e-3);
        EXPECT_NEAR(std::hypot(mid.x - centre->x, mid.y - centre->y), 0.54 * r, 1e-2);
    }
}

// A drag on a dial by `motion`. It starts on a whole point: the toolkit floors pointer positions.
void drag_by(HeadlessEditor& h, ImVec2 start, ImVec2 motion, int steps) {
    const ImVec2 from(std::floor(start.x), std::floor(start.y));
    h.drag(from, ImVec2(from.x + motion.x, from.y + motion.y), steps);
}

TEST(Knob, VerticalDragMovesTheUnmodulatedValueByItsGainFinerWithShift) {
    struct Case {
        const char* name;
        ImVec2 motion;
        bool shift;
        float modulation;
        double change; // over the whole drag, before the clamp into 0..1
    };
    const Case cases[] = {
        {"up", {0, -100}, false, 0.f, 0.45},
        {"up with shift", {0, -100}, true, 0.f, 0.0675},
        {"down", {0, 100}, false, 0.f, -0.45},
        {"up under modulation", {0, -100}, false, 0.2f, 0.45},
        {"up and sideways", {60, -100}, false, 0.f, 0.45},
        {"down beyond the end", {0, 200}, false, 0.f, -0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessEditor h;
        h.open_card(3);
        FloatParameter& gain = h.params->bands[3].gain;
        gain.set_modulation(c.modulation);
        h.set_modifiers(c.shift);
        const ImVec2 centre = *dial_centre(h, GAIN_CELL);
        drag_by(h, centre, c.motion, 4);

        const std::vector<RecordedEdit>& e = h.edits.edits;
        ASSERT_EQ(e.size(), 6u);
        EXPECT_EQ(e.front().kind, Kind::Begin);
        EXPECT_EQ(e.back().kind, Kind::End);
        for (const RecordedEdit& x : e)
            EXPECT_EQ(x.param_id, param_hash("gain_4"));
        for (std::size_t i = 1; i + 1 < e.size(); ++i) {
            EXPECT_EQ(e[i].kind, Kind::Set);
            // Every frame moves on from the value the frame before set.
            const double moved = c.change * static_cast<double>(i) / 4.0;
            EXPECT_NEAR(e[i].value, std::clamp(0.5 + moved, 0.0, 1.0), 1e-5);
        }
        EXPECT_NEAR(gain.unmodulated_normalized(), std::clamp(0.5 + c.change, 0.0, 1.0), 1e-5);
        EXPECT_TRUE(h.state().undo_stack.empty());
        EXPECT_TRUE(h.state().redo_stack.empty());
    }
}

TEST(Knob, HorizontalDragOpensAndClosesTheGestureWithoutAValue) {
    HeadlessEditor h;
    h.open_card(3);
    const ImVec2 centre = *dial_centre(h, Q_CELL);
    drag_by(h, centre, ImVec2(80.f, 0.f), 4);
    const std::vector<RecordedEdit>& e = h.edits.edits;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, Kind::Begin);
    EXPECT_EQ(e[1].kind, Kind::End);
    EXPECT_EQ(e[0].param_id, param_hash("q_4"));
    EXPECT_EQ(e[1].param_id, param_hash("q_4"));
}

TEST(Knob, WheelOverTheDialIsOneCompleteEditPerFrame) {
    struct Case {
        float steps; // wheel steps of 50 points
        bool shift;
        float start;
        double sent;
    };
    const Case cases[] = {{1.f, false, 0.5f, 0.54},  {-1.f, false, 0.5f, 0.46},
                          {2.4f, false, 0.5f, 0.58}, {2.4f, true, 0.5f, 0.5192},
                          {1.f, false, 0.99f, 1.0},  {-1.f, true, 0.f, 0.0}};
    HeadlessEditor h;
    h.open_card(3);
    FloatParameter& dyn = h.params->bands[3].dyn;
    const ImVec2 centre = *dial_centre(h, DYN_CELL);
    h.move_pointer(centre.x, centre.y);
    h.run_frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " shift " << c.shift << " from " << c.start);
        dyn.set_normalized(c.start);
        h.set_modifiers(c.shift);
        h.run_frames(1);
        const std::size_t from = h.edits.edits.size();
        h.scroll(c.steps);
        h.run_frames(1);
        expect_edits(complete_edits(*h.params, h.edits.edits, from), {{"dyn_4", c.sent}});
        h.run_frames(1);
        EXPECT_EQ(h.edits.edits.size(), from + 3); // nothing once the wheel rests
    }
    // Beside the dial the wheel does nothing.
    h.move_pointer(centre.x, centre.y - 30.f);
    h.scroll(1.f);
    h.run_frames(2);
    EXPECT_EQ(h.edits.edits.size(), 3u * std::size(cases));
    EXPECT_TRUE(h.state().undo_stack.empty());
}

TEST(Knob, DoubleClickResetsToTheDefaultPosition) {
    struct Case {
        std::string_view cell;
        const char* id;
        double position; // the default plain value mapped by the parameter's range
    };
    const Case cases[] = {
        {FREQ_CELL, "freq_4", freq_normalized(1000.0)},
        {GAIN_CELL, "gain_4", db_normalized(0.0)},
        {Q_CELL, "q_4", q_normalized(1.0)},
        {DYN_CELL, "dyn_4", db_normalized(0.0)},
    };
    HeadlessEditor h;
    BandParams& b = h.params->bands[3];
    for (FloatParameter* p : {&b.freq, &b.gain, &b.q, &b.dyn})
        p->set_normalized(0.9f);
    h.open_card(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::size_t from = h.edits.edits.size();
        const ImVec2 centre = *dial_centre(h, c.cell);
        h.double_click_at(centre.x, centre.y);
        // The first click is an empty gesture; the second press opens the one that resets.
        const std::vector<RecordedEdit>& e = h.edits.edits;
        ASSERT_EQ(e.size(), from + 5);
        EXPECT_EQ(e[from].kind, Kind::Begin);
        EXPECT_EQ(e[from + 1].kind, Kind::End);
        EXPECT_EQ(e[from + 1].param_id, param_hash(c.id));
        expect_edits(complete_edits(*h.params, e, from + 2), {{c.id, c.position}});
        h.run_frames(15); // past the double-click time
    }
    EXPECT_TRUE(h.state().undo_stack.empty());
}

} // namespace
} // namespace pv::test
