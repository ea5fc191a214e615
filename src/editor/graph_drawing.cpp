#include "src/editor/graph_drawing.h"

#include "src/editor/card_frame.h"

namespace pv {

void draw_graph(float, float, EditorState& state, float, const EqParams& params,
                const SharedDynGains&, gui::ParamEditContext& edits, platform::UiContext&) {
    show_band_card_frame(state, params, edits);
}

} // namespace pv
