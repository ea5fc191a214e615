#pragma once
// The bottom bar: the latency note, the analyzer source and the output gain slider. The bottom
// panel's content.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"

namespace pv {

struct EqParams;

void show_bottom_bar(AnalyzerSource& analyzer_source, const EqParams& params,
                     gui::ParamEditContext& edits);

} // namespace pv
