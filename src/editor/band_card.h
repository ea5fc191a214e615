#pragma once
// The band card: everything of the selected band but its threshold. The content of the card's
// frame, which the graph shows while the selected band is on.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"

#include <cstddef>
#include <imgui.h>

namespace pv {

struct BandParams;
struct EqParams;

void show_band_card(ImU32 colour, std::size_t band_index, const BandParams& band,
                    const EqParams& params, gui::ParamEditContext& edits, EditorState& state);

} // namespace pv
