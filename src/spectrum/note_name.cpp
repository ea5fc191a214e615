#include "src/spectrum/note_name.h"

#include <cmath>
#include <cstdint>

namespace pv {

std::string note_name(float freq_hz) {
    // The negated test also catches NaN.
    if (!(freq_hz >= 16.0f) || std::isinf(freq_hz)) {
        return "--";
    }
    const float v = 12.0f * std::log2(freq_hz / 440.0f) + 69.0f;
    // From 16 Hz up v is about 11.6 or more, and a finite float's log2 is below 128, so the
    // rounded value fits in 32 bits and is positive.
    const auto n = static_cast<std::int32_t>(std::round(v));
    static constexpr const char* kLetters[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                 "F#", "G",  "G#", "A",  "A#", "B"};
    const std::int32_t letter = ((n % 12) + 12) % 12;
    const std::int32_t octave = static_cast<std::int32_t>(std::floor(n / 12.0)) - 1;
    return std::string(kLetters[letter]) + std::to_string(octave);
}

} // namespace pv
