#pragma once
// The contents of the four window panels. Each runs inside its panel, on the editor thread.

#include "framework/gui/param_edit.h"
#include "framework/platform/ui_context.h"
#include "src/editor/editor_state.h"
#include "src/editor/shared_cells.h"

#include <vector>

namespace pv {

struct EqParams;

void top_bar(EditorState& state, float snap_freq, float snap_q, EqParams& params,
             gui::ParamEditContext& edits);
void bottom_bar(AnalyzerSource& analyzer_source, EqParams& params, gui::ParamEditContext& edits);
void resonance_panel(const std::vector<ResonancePeak>& resonances, EditorState& state,
                     EqParams& params, gui::ParamEditContext& edits);
void graph(float peak_l, float peak_r, EditorState& state, float rate, EqParams& params,
           const SharedDynGains& dyn_gain_offsets, gui::ParamEditContext& edits,
           platform::UiContext& ui);

} // namespace pv
