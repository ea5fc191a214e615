#include "src/editor/top_bar.h"

namespace pv {

void show_top_bar(EditorState&, float, float, const EqParams&, gui::ParamEditContext&) {}

} // namespace pv
