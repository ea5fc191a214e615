#pragma once
// The equalizer graph in the central panel: meters, spectra, spectrogram, grids, the summed
// response, band handles and the band card's frame, with the graph's editing in between.

#include "framework/gui/param_edit.h"
#include "framework/platform/ui_context.h"
#include "src/editor/editor_state.h"
#include "src/editor/shared_cells.h"

#include <imgui.h>
#include <imgui_internal.h> // ImRect
#include <span>
#include <vector>

namespace pv {

struct EqParams;

// Paints and handles one frame of the central panel; call as its content. Keeps nothing between
// frames.
void draw_graph(float peak_l, float peak_r, EditorState& state, float rate, const EqParams& params,
                const SharedDynGains& dyn_gain_offsets, gui::ParamEditContext& edits,
                platform::UiContext& ui);

// A spectrum of 1024 dB levels (bin k at k x rate / 2048 Hz) as points in `q`: bins 1..1023
// between 20 Hz and 20 kHz on the graph's frequency axis, -84 dB and below on q's bottom edge,
// 0 dB and above on its top edge.
std::vector<ImVec2> spectrum_points(float rate, const ImRect& q, std::span<const float> levels);

// Fills between a polyline and the horizontal line y = baseline: one mesh in one colour on the
// font atlas's white texel. Fewer than two points add nothing.
void fill_under_curve(ImDrawList& painter, std::span<const ImVec2> points, float baseline,
                      ImU32 colour);

} // namespace pv
