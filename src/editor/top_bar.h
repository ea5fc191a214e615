#pragma once
// The top bar: title, view selector, Freeze, Grab, and at the right bypass, A/B, undo and redo and
// the factory presets. The top panel's content, drawn first in every frame.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"
#include "src/editor/row_layout.h"

#include <string>

namespace pv {

struct EqParams;

inline constexpr float PRESET_COMBO_WIDTH = 175.f;
inline constexpr const char* PRESET_COMBO_ID = "##palvorin_preset_combo";

// One row over the panel's content, items vertically centred; runs top_bar in it.
void show_top_bar(EditorState& state, float snap_freq, float snap_q, const EqParams& params,
                  gui::ParamEditContext& edits);
// The row's left part, then its right-hand group in the rest of the row.
void top_bar(Row& row, EditorState& state, float snap_freq, float snap_q, const EqParams& params,
             gui::ParamEditContext& edits);
// The right-hand group, added from the right edge leftward: bypass, Copy, A/B, Redo, Undo and the
// preset combo box.
void top_bar_right(Row& row, EditorState& state, const EqParams& params,
                   gui::ParamEditContext& edits);

// "Grab (1.2k · D#6)" from 1000 Hz on, else "Grab (440Hz · A4)"; the test is on the unrounded
// frequency, and one that is not a number takes the Hz form.
std::string grab_text(float snap_freq);

} // namespace pv
