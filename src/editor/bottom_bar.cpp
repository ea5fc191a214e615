#include "src/editor/bottom_bar.h"

namespace pv {

void show_bottom_bar(AnalyzerSource&, const EqParams&, gui::ParamEditContext&) {}

} // namespace pv
