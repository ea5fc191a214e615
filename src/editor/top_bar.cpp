#include "src/editor/top_bar.h"

#include "src/editor/param_edits.h"
#include "src/editor/presets.h"
#include "src/editor/surgical_cut.h"
#include "src/editor/undo.h"
#include "src/params.h"
#include "src/spectrum/note_name.h"

#include <algorithm>
#include <imgui.h>

namespace pv {

namespace {

// "·", U+00B7, in UTF-8.
constexpr const char* MIDDLE_DOT = "\xC2\xB7";

void toggle_freeze(EditorState& state) {
    state.frozen = !state.frozen;
    // Each switch-on takes a fresh copy; switching off keeps the last one.
    if (state.frozen)
        state.frozen_spectrum.assign(state.post_analyzer.smoothed_db.begin(),
                                     state.post_analyzer.smoothed_db.end());
}

void grab(EditorState& state, float snap_freq, float snap_q, const EqParams& params,
          gui::ParamEditContext& edits) {
    const std::optional<std::size_t> band = first_free_band(params);
    if (!band)
        return;
    push_undo(state, params);
    place_cut(params, edits, *band, snap_freq, snap_q);
    state.selected_band = *band;
}

// A button that ignores clicks while disabled; true when clicked.
bool button_enabled_if(Row& row, const char* text, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = row.button(text);
    ImGui::EndDisabled();
    return clicked && enabled;
}

} // namespace

std::string grab_text(float f) {
    std::string text = "Grab (";
    if (f >= 1000.f)
        text += fixed_text(f / 1000.f, 1) + "k";
    else
        text += fixed_text(f, 0) + "Hz";
    text += std::string(" ") + MIDDLE_DOT + " " + note_name(f) + ")";
    return text;
}

void show_top_bar(EditorState& state, float snap_freq, float snap_q, const EqParams& params,
                  gui::ParamEditContext& edits) {
    Row row = Row::from_cursor();
    top_bar(row, state, snap_freq, snap_q, params, edits);
}

void top_bar(Row& row, EditorState& state, float snap_freq, float snap_q, const EqParams& params,
             gui::ParamEditContext& edits) {
    row.label("Palvorin", {.size = 13.f, .colour = rgb(175, 182, 195)});
    row.label("EQ", {.size = 17.f, .colour = rgb(245, 185, 65)});
    row.space(10.f);
    // A view switch shows at once: the side panel and the graph are drawn after the bar.
    for (ViewMode mode : {ViewMode::EqView, ViewMode::HistoryView, ViewMode::ResonanceView}) {
        const std::string text = std::string(view_mode_label(mode));
        if (row.selectable(text.c_str(), state.view_mode == mode))
            state.view_mode = mode;
    }
    row.separator(6.f);
    if (row.selectable(state.frozen ? "Frozen###freeze" : "Freeze###freeze", state.frozen))
        toggle_freeze(state);
    hover_text("Freeze current spectrum as a visual reference");
    const std::string grab_label = grab_text(snap_freq) + "###grab";
    if (row.button(grab_label.c_str()))
        grab(state, snap_freq, snap_q, params, edits);
    hover_text("Snap a surgical cut onto the most prominent persistent resonance");

    // Whatever still does not fit is cut off at the left part's end, drawn and clickable only
    // where it is visible.
    Row right = row.rest_from_right();
    ImGui::PushClipRect(ImVec2(right.area().Min.x, -FLT_MAX), ImVec2(FLT_MAX, FLT_MAX), true);
    top_bar_right(right, state, params, edits);
    ImGui::PopClipRect();
}

void top_bar_right(Row& row, EditorState& state, const EqParams& params,
                   gui::ParamEditContext& edits) {
    const bool bypassed = params.bypass.plain();
    if (row.selectable(bypassed ? "BYPASSED###bypass" : "Active###bypass", bypassed))
        ParamEdits(edits, params).set_on(params.bypass, !bypassed);
    row.space(6.f);
    if (row.button("Copy"))
        copy_to_other_slot(state, params);
    hover_text("Copy current EQ state to the other A/B slot");
    if (row.button(state.slot_b_active ? "A / [B]###ab" : "[A] / B###ab"))
        toggle_ab_slot(state, params, edits);
    hover_text("Toggle between A and B EQ states");
    row.space(4.f);
    // Each enabled state is read as its button is drawn: Undo's after Redo's click.
    if (button_enabled_if(row, "Redo", !state.redo_stack.empty()))
        redo_edit(state, params, edits);
    if (button_enabled_if(row, "Undo", !state.undo_stack.empty()))
        undo_edit(state, params, edits);
    row.space(6.f);
    // 175 wide where it fits; in the smallest windows it narrows to the room left of the row
    // (its text clipped inside it) rather than reach over the Grab button.
    const float height = ImGui::GetFrameHeight();
    const float width = std::clamp(row.room_left(), 2.f * height, PRESET_COMBO_WIDTH);
    row.next(ImVec2(width, height));
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo(PRESET_COMBO_ID, preset_name(state.preset_index))) {
        preset_menu(state, params, edits);
        ImGui::EndCombo();
    }
}

} // namespace pv
