#pragma once
// The surgical cut that the top bar's Grab button and the resonance panel's Cut buttons place: the
// first band that is off, switched on at the given frequency and Q with a gain of -3.5 dB. Editor
// thread, inside a frame.

#include "framework/gui/param_edit.h"

#include <cstddef>
#include <optional>

namespace pv {

struct EqParams;

inline constexpr float CUT_GAIN_DB = -3.5f;

// The first band, in band order, whose `en` is currently off; none when all eight are on.
std::optional<std::size_t> first_free_band(const EqParams& params);

// Four edits on the band, in this order: `en` on, `freq`, `gain` CUT_GAIN_DB, `q` (the floats
// clamped into their ranges). Its shape, slope, mode, dynamics, solo and split stay as they are.
void place_cut(const EqParams& params, gui::ParamEditContext& edits, std::size_t band, float freq,
               float q);

} // namespace pv
