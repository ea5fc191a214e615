#pragma once
// The top bar: title, view selector, Freeze, Grab, and at the right bypass, A/B, undo and redo and
// the factory presets. The top panel's content, drawn first in every frame.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"

namespace pv {

struct EqParams;

void show_top_bar(EditorState& state, float snap_freq, float snap_q, const EqParams& params,
                  gui::ParamEditContext& edits);

} // namespace pv
