#pragma once
// The resonance side panel: the ranked resonances of the output spectrum with their Cut buttons.
// The side panel's content in the resonance view.

#include "framework/gui/param_edit.h"
#include "src/spectrum/analyzer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace pv {

struct EqParams;

void resonance_panel(const std::vector<ResonancePeak>& resonances,
                     std::optional<std::size_t>& selected_band, const EqParams& params,
                     gui::ParamEditContext& edits);

} // namespace pv
