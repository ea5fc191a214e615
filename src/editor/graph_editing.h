#pragma once
// The graph's mouse and key handling: the hit test of the band handles, Delete and Backspace,
// double clicks, the secondary click, selection, handle drags (direct, or fine with Shift) and
// the wheel's Q. It runs inside draw_graph, after the response curve and before the handles, so
// these show the frame's edits. Editor thread, inside a frame.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"

#include <imgui.h>
#include <imgui_internal.h> // ImRect
#include <optional>

namespace pv {

struct EqParams;

inline constexpr float HANDLE_HIT_RADIUS = 16.f; // a distance strictly below it hits
inline constexpr float FINE_DRAG_FACTOR = 0.15f; // Shift held
inline constexpr float WHEEL_DEAD_BAND = 0.01f;  // points of scroll
inline constexpr float WHEEL_GAIN = 0.003f;      // per point of scroll
inline constexpr float FINE_WHEEL_FACTOR = 0.25f;
inline constexpr float WHEEL_FACTOR_MIN = 0.75f; // per frame
inline constexpr float WHEEL_FACTOR_MAX = 1.35f;
inline constexpr float GRAPH_Q_MIN = 0.2f;
inline constexpr float GRAPH_Q_MAX = 16.f;

// What the toolkit reports of the graph's interaction area in this frame, in screen points.
struct GraphInput {
    bool hovered = false;
    std::optional<ImVec2> hover_pos; // only while hovered
    bool held = false;               // the area is the active item (a button is down on it)
    bool clicked = false;            // by either button it senses
    bool primary_click = false;      // primary button, or a keyboard activation
    bool double_click = false;       // the input holds a primary-button double click
    bool secondary_click = false;    // the input holds a secondary-button click
    bool long_touch = false;         // never reported with a mouse
    bool drag_started = false;
    std::optional<ImVec2> drag_origin; // where the button went down, in a drag's first frame
    bool dragged = false;
    bool drag_stopped = false;
    ImVec2 drag_delta{0.f, 0.f};   // this frame's pointer movement
    std::optional<ImVec2> pointer; // while the area is clicked or held
    bool shift = false;
    float raw_scroll = 0.f; // vertical, in points
    float smooth_scroll = 0.f;
    bool delete_pressed = false;
};

// Reads the interaction of the item just submitted (the graph's invisible button, which
// returned `pressed`) and the input state, from the current toolkit context. A drag starts once
// the primary button held on the area has moved past the toolkit's drag threshold, so that a
// plain click is not a drag; it grabs the band under the point where the button went down.
GraphInput read_graph_input(bool pressed);

// This frame's input holds a press of Delete or Backspace (repeats included, modifiers and
// keyboard focus ignored). Reads the current toolkit context.
bool delete_pressed();

// Every action of one frame, in order, with its edits and undo snapshots. `g` is the graph area.
void edit_graph(const ImRect& g, const GraphInput& input, EditorState& state,
                const EqParams& params, gui::ParamEditContext& edits);

} // namespace pv
