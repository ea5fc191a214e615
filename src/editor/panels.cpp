// The panel contents are not drawn yet: the bars, the graph and the resonance panel come with
// their own code. Until then each panel shows only its fill.
#include "src/editor/panels.h"

namespace pv {

void top_bar(EditorState&, float, float, EqParams&, gui::ParamEditContext&) {}
void bottom_bar(AnalyzerSource&, EqParams&, gui::ParamEditContext&) {}
void resonance_panel(const std::vector<ResonancePeak>&, EditorState&, EqParams&,
                     gui::ParamEditContext&) {}
void graph(float, float, EditorState&, float, EqParams&, const SharedDynGains&,
           gui::ParamEditContext&, platform::UiContext&) {}

} // namespace pv
