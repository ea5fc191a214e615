#pragma once
// The window layout: the top bar, the bottom bar, the resonance side panel (resonance view only)
// and the central graph, each a fixed panel with its size, margin and fill.

#include "framework/gui/param_edit.h"
#include "framework/platform/ui_context.h"
#include "src/editor/editor_state.h"
#include "src/editor/shared_cells.h"

#include <imgui.h>

namespace pv {

struct EqParams;

// Fixed, distinct panel ids.
ImGuiID top_panel_id();
ImGuiID bottom_panel_id();
ImGuiID side_panel_id();
ImGuiID central_panel_id();

inline constexpr float TOP_PANEL_HEIGHT = 36.f;
inline constexpr float BOTTOM_PANEL_HEIGHT = 28.f;
inline constexpr float SIDE_PANEL_WIDTH = 215.f;

inline constexpr ImU32 TOP_PANEL_FILL = IM_COL32(20, 22, 27, 255);
inline constexpr ImU32 BOTTOM_PANEL_FILL = IM_COL32(16, 18, 22, 255);
inline constexpr ImU32 SIDE_PANEL_FILL = IM_COL32(18, 20, 26, 255);
inline constexpr ImU32 CENTRAL_PANEL_FILL = IM_COL32(12, 13, 17, 255);

// Content of the window region; call inside it.
void layout_window(EditorState& state, const SnapTarget& snap, EqParams& params,
                   gui::ParamEditContext& edits, float peak_l, float peak_r, float rate,
                   const SharedDynGains& dyn_gain_offsets, platform::UiContext& ui);

} // namespace pv
