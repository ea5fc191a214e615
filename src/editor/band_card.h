#pragma once
// The band card: everything of the selected band but its threshold. The content of the card's
// frame, which the graph shows while the selected band is on. Of its controls only the typed
// frequency records an undo snapshot. Editor thread, inside a frame; the card keeps no state
// of its own (the typed frequency's text and mode are the editor state's).

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"

#include <cstddef>
#include <imgui.h>

namespace pv {

struct BandParams;
struct EqParams;

// One row, left to right: the band's title, solo, shape, frequency and slope; the FREQ, GAIN,
// Q and DYN knobs; stereo mode, split mode and "× Delete Band".
void show_band_card(ImU32 colour, std::size_t band_index, const BandParams& band,
                    const EqParams& params, gui::ParamEditContext& edits, EditorState& state);

// True when this frame's input holds a press of Enter (auto-repeats included), whichever widget
// has the keyboard focus.
bool enter_pressed();

} // namespace pv
