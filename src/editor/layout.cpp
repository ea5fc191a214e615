#include "src/editor/layout.h"

#include "framework/gui/panels.h"
#include "src/editor/bottom_bar.h"
#include "src/editor/graph_drawing.h"
#include "src/editor/resonance_panel.h"
#include "src/editor/top_bar.h"

#include <imgui_internal.h>

namespace pv {

ImGuiID top_panel_id() {
    // Hashed with the default seed, so the id does not depend on ImGui's id stack.
    return ImHashStr("palvorin_top_panel");
}
ImGuiID bottom_panel_id() {
    return ImHashStr("palvorin_bottom_panel");
}
ImGuiID side_panel_id() {
    return ImHashStr("palvorin_side_panel");
}
ImGuiID central_panel_id() {
    return ImHashStr("palvorin_central_panel");
}

void layout_window(EditorState& state, const SnapTarget& snap, EqParams& params,
                   gui::ParamEditContext& edits, float peak_l, float peak_r, float rate,
                   const SharedDynGains& dyn_gain_offsets, platform::UiContext& ui) {
    // The bars go first so that a view, freeze or source change they make shows in this frame.
    ImGuiWindow* area = ImGui::GetCurrentWindow();
    gui::PanelArea panels(area->Rect());
    panels.top(top_panel_id(), TOP_PANEL_HEIGHT, {12.f, 4.f, TOP_PANEL_FILL},
               [&] { show_top_bar(state, snap.freq, snap.q, params, edits); });
    panels.bottom(bottom_panel_id(), BOTTOM_PANEL_HEIGHT, {12.f, 3.f, BOTTOM_PANEL_FILL},
                  [&] { show_bottom_bar(state.analyzer_source, params, edits); });
    if (state.view_mode == ViewMode::ResonanceView)
        panels.right(side_panel_id(), SIDE_PANEL_WIDTH, {10.f, 8.f, SIDE_PANEL_FILL}, [&] {
            resonance_panel(state.post_analyzer.resonances, state.selected_band, params, edits);
        });
    panels.central(central_panel_id(), {0.f, 0.f, CENTRAL_PANEL_FILL}, [&] {
        draw_graph(peak_l, peak_r, state, rate, params, dyn_gain_offsets, edits, ui);
    });
}

} // namespace pv
