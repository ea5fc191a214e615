#pragma once
// The band card's floating area and frame, anchored above the bottom bar; its content is the band
// card. Shown only while the selected band is on.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"

#include <imgui.h>

namespace pv {

struct EqParams;

// The card's bottom-centre point, relative to the window's bottom centre.
inline constexpr float CARD_ANCHOR_DX = -14.f;
inline constexpr float CARD_ANCHOR_DY = -34.f;
inline constexpr const char* CARD_AREA_ID = "##palvorin_band_card";

// The card's bottom-centre point for a window of that size, in window points.
ImVec2 card_anchor(ImVec2 window_size);

void show_band_card_frame(EditorState& state, const EqParams& params, gui::ParamEditContext& edits);

} // namespace pv
