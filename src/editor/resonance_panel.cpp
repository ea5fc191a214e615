#include "src/editor/resonance_panel.h"

namespace pv {

void resonance_panel(const std::vector<ResonancePeak>&, std::optional<std::size_t>&,
                     const EqParams&, gui::ParamEditContext&) {}

} // namespace pv
