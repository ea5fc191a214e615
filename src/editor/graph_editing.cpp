#include "src/editor/graph_editing.h"

#include "framework/platform/input.h"
#include "src/editor/graph_geometry.h"
#include "src/editor/param_edits.h"
#include "src/editor/undo.h"
#include "src/params.h"

#include <algorithm>
#include <cmath>

namespace pv {

namespace {

// The band whose handle is nearest to `pos` and closer than the hit radius; the lower band
// keeps an equal distance.
std::optional<std::size_t> hit_band(const ImRect& g, ImVec2 pos, const EqParams& params) {
    std::optional<std::size_t> hit;
    float nearest = HANDLE_HIT_RADIUS;
    for (std::size_t i = 0; i < params.bands.size(); ++i) {
        const BandParams& b = params.bands[i];
        if (!b.en.plain())
            continue;
        const ImVec2 c = handle_centre(g, b.freq.plain(), b.gain.plain());
        const float d = std::hypot(pos.x - c.x, pos.y - c.y);
        if (d < nearest) {
            nearest = d;
            hit = i;
        }
    }
    return hit;
}

const BandParams* band_at(const EqParams& params, std::optional<std::size_t> index) {
    return index && *index < params.bands.size() ? &params.bands[*index] : nullptr;
}

} // namespace

bool delete_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), true) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), true);
}

GraphInput read_graph_input(bool pressed) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiIO& io = ImGui::GetIO();
    const ImGuiID id = ImGui::GetItemID();
    const bool pointer_valid = ImGui::IsMousePosValid();
    GraphInput in;
    in.hovered = ImGui::IsItemHovered();
    if (in.hovered && pointer_valid)
        in.hover_pos = io.MousePos;
    in.held = ImGui::IsItemActive();
    const bool primary = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    in.clicked = primary || secondary;
    in.primary_click = primary || (pressed && g.NavActivateId == id);
    in.double_click = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    in.secondary_click = ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    // A drag is the primary button held on the area past the drag threshold. The toolkit's
    // "edited" mark of the active item tells this activation's first such frame from the later
    // ones and survives until the button is released.
    const bool dragging = in.held && g.ActiveIdMouseButton == ImGuiMouseButton_Left &&
                          ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    in.drag_started = dragging && !g.ActiveIdHasBeenEditedBefore;
    if (in.drag_started) {
        ImGui::MarkItemEdited(id);
        in.drag_origin = io.MouseClickedPos[ImGuiMouseButton_Left];
    }
    in.dragged = dragging;
    in.drag_stopped = ImGui::IsItemDeactivatedAfterEdit();
    in.drag_delta = io.MouseDelta;
    if ((in.held || in.clicked) && pointer_valid)
        in.pointer = io.MousePos;
    in.shift = io.KeyShift;
    in.raw_scroll = io.MouseWheel * platform::WHEEL_POINTS_PER_STEP;
    in.smooth_scroll = 0.f; // the toolkit does not spread wheel steps over frames
    // A key that edits a typed value (the output slider's entry) is not also a band's Delete.
    in.delete_pressed = delete_pressed() && !io.WantTextInput;
    return in;
}

void edit_graph(const ImRect& g, const GraphInput& in, EditorState& state, const EqParams& params,
                gui::ParamEditContext& context) {
    ParamEdits edits(context, params);

    // The band under the pointer, for every later action of this frame.
    std::optional<std::size_t> hovered;
    if (in.hovered && in.hover_pos)
        hovered = hit_band(g, *in.hover_pos, params);

    // Delete or Backspace switch the selected band off, unless its frequency is being typed.
    if (!state.freq_editing) {
        const BandParams* selected = band_at(params, state.selected_band);
        if (selected && selected->en.plain() && in.delete_pressed) {
            push_undo(state, params);
            switch_off(edits, *selected);
            state.selected_band.reset();
        }
    }

    // A double click brings a band back to 0 dB, or adds the first free band at the pointer.
    if (in.clicked && in.double_click) {
        if (hovered) {
            push_undo(state, params);
            edits.set_plain(params.bands[*hovered].gain, 0.f);
            state.selected_band = hovered;
        } else if (in.pointer) {
            const auto free = std::find_if(params.bands.begin(), params.bands.end(),
                                           [](const BandParams& b) { return !b.en.plain(); });
            if (free != params.bands.end()) {
                push_undo(state, params);
                edits.set_on(free->en, true);
                edits.set_plain(free->freq, x_to_freq(g, in.pointer->x));
                edits.set_plain(free->gain, y_to_gain(g, in.pointer->y));
                state.selected_band = static_cast<std::size_t>(free - params.bands.begin());
            }
        }
    }

    // A secondary click (or a long touch) switches the band under the pointer off.
    if (hovered && (in.long_touch || (in.clicked && in.secondary_click))) {
        switch_off(edits, params.bands[*hovered]);
        if (state.selected_band == hovered)
            state.selected_band.reset();
    }

    // A click selects.
    if (hovered && in.primary_click)
        state.selected_band = hovered;

    // A drag that starts on a handle opens one gesture on its frequency and one on its gain.
    // The handle is the one the button went down on: by the frame in which the pointer has
    // moved far enough to make a drag, a quick hand may have left the handle behind.
    if (in.drag_started) {
        const std::optional<std::size_t> grabbed =
            in.drag_origin ? hit_band(g, *in.drag_origin, params) : hovered;
        if (grabbed) {
            push_undo(state, params);
            state.dragged_band = grabbed;
            state.selected_band = grabbed;
            edits.begin(params.bands[*grabbed].freq);
            edits.begin(params.bands[*grabbed].gain);
        }
    }

    // Each dragged frame moves the band: to the pointer, or with Shift by a fraction of the
    // pointer's movement from where the band is.
    if (const BandParams* d = band_at(params, state.dragged_band); d && in.dragged) {
        std::optional<ImVec2> to;
        if (in.shift) {
            const ImVec2 from = handle_centre(g, d->freq.plain(), d->gain.plain());
            to = ImVec2(from.x + in.drag_delta.x * FINE_DRAG_FACTOR,
                        from.y + in.drag_delta.y * FINE_DRAG_FACTOR);
        } else {
            to = in.pointer;
        }
        if (to) {
            edits.set_normalized(d->freq, normalized_plain(d->freq, x_to_freq(g, to->x)));
            edits.set_normalized(d->gain, normalized_plain(d->gain, y_to_gain(g, to->y)));
        }
    }

    // The gestures close when the drag stops, and also when the area is no longer held for
    // any other reason (a window closed mid-drag), so that no gesture stays open at the host.
    if (in.drag_stopped || (state.dragged_band && !in.held)) {
        if (const BandParams* d = band_at(params, state.dragged_band)) {
            edits.end(d->freq);
            edits.end(d->gain);
        }
        state.dragged_band.reset();
    }

    // The wheel changes the Q of the band under the pointer, or else of the selected band.
    if (in.hovered) {
        const float delta =
            std::fabs(in.raw_scroll) > WHEEL_DEAD_BAND ? in.raw_scroll : in.smooth_scroll;
        const BandParams* target = band_at(params, hovered ? hovered : state.selected_band);
        if (std::fabs(delta) > WHEEL_DEAD_BAND && target && target->en.plain()) {
            const float s = in.shift ? FINE_WHEEL_FACTOR : 1.f;
            const float factor =
                std::clamp(1.f + delta * WHEEL_GAIN * s, WHEEL_FACTOR_MIN, WHEEL_FACTOR_MAX);
            edits.set_plain(target->q,
                            std::clamp(target->q.plain() * factor, GRAPH_Q_MIN, GRAPH_Q_MAX));
        }
    }
}

} // namespace pv
