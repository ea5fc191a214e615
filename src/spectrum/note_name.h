#pragma once

#include <string>

namespace pv {

// Nearest equal-tempered note (A4 = 440 Hz, sharps only, MIDI octaves: 60 is C4), e.g. "D#7";
// "--" below 16 Hz and for infinite or NaN input. Pure; callable from any thread.
std::string note_name(float freq_hz);

} // namespace pv
