#include "src/editor/band_card.h"

namespace pv {

void show_band_card(ImU32, std::size_t, const BandParams&, const EqParams&, gui::ParamEditContext&,
                    EditorState&) {}

} // namespace pv
