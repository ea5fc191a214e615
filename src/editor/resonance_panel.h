#pragma once
// The resonance side panel: the ranked resonances of the output spectrum, one card each with a Cut
// button, or a hint while there are none. The side panel's content in the resonance view.

#include "framework/gui/param_edit.h"
#include "src/editor/row_layout.h"
#include "src/spectrum/analyzer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pv {

struct EqParams;

void resonance_panel(const std::vector<ResonancePeak>& resonances,
                     std::optional<std::size_t>& selected_band, const EqParams& params,
                     gui::ParamEditContext& edits);

// One card's content: the title row, then the statistics row. `position` counts from 0.
void resonance_row(const ResonancePeak& peak, std::size_t position, const EqParams& params,
                   gui::ParamEditContext& edits, std::optional<std::size_t>& selected_band);
void resonance_row_title(Row& row, const ResonancePeak& peak, std::size_t position);
void resonance_row_stats(Row& row, const ResonancePeak& peak, const EqParams& params,
                         gui::ParamEditContext& edits, std::optional<std::size_t>& selected_band);
// Cut: a surgical cut on the peak in the first band that is off, which becomes the selection;
// nothing while all bands are on. Not undoable.
void resonance_cut_button(Row& row, const EqParams& params, gui::ParamEditContext& edits,
                          const ResonancePeak& peak, std::optional<std::size_t>& selected_band);

// "1. 440 Hz" below 1000 Hz, "1. 2.50 kHz" from 1000 Hz on (tested on the unrounded value).
std::string resonance_title(const ResonancePeak& peak, std::size_t position);
// "+12.0 dB  (19%)".
std::string resonance_stats(const ResonancePeak& peak);

} // namespace pv
