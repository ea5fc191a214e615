#pragma once
// The equalizer graph in the central panel: meters, spectra, spectrogram, grids, the summed
// response, band handles and the band card's frame, with the graph's editing in between.

#include "framework/gui/param_edit.h"
#include "framework/platform/ui_context.h"
#include "src/editor/editor_state.h"
#include "src/editor/shared_cells.h"

namespace pv {

struct EqParams;

void draw_graph(float peak_l, float peak_r, EditorState& state, float rate, const EqParams& params,
                const SharedDynGains& dyn_gain_offsets, gui::ParamEditContext& edits,
                platform::UiContext& ui);

} // namespace pv
