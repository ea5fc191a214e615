#pragma once
// The equalizer's part of what hosts are told: the eight VST3 band units. Everything else is
// answered generically by framework/params/clap_answers.h and vst3_answers.h over the listing
// of src/params.h. Threads: any; the unit table is built once and immutable.

#include <cstdint>
#include <span>

#include "framework/params/vst3_answers.h"

namespace pv {

// The VST3 unit of band number 1..8: its id is the band number.
int32_t band_unit_id(int band_number);

// Eight units, ids 1..8, named "Band 1" .. "Band 8", children of the root unit, no program
// list. Pass this to the vst3_* functions.
std::span<const Vst3UnitInfo> eq_vst3_units();

} // namespace pv
