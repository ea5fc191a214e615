#pragma once
// The bottom bar: the latency note, the analyzer source and the output gain slider. The bottom
// panel's content.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"
#include "src/editor/row_layout.h"

namespace pv {

struct EqParams;

inline constexpr float OUTPUT_SLIDER_WIDTH = 110.f;

// One row over the panel's content, items vertically centred; runs bottom_bar in it.
void show_bottom_bar(AnalyzerSource& analyzer_source, const EqParams& params,
                     gui::ParamEditContext& edits);
void bottom_bar(Row& row, AnalyzerSource& analyzer_source, const EqParams& params,
                gui::ParamEditContext& edits);

// The source after a click: Post, then Pre+Post, then Pre, then Post again.
AnalyzerSource next_analyzer_source(AnalyzerSource source);

} // namespace pv
