/*
 * Runs a table of frequencies through note_name, covering ordinary pitches, the low cut-off, a
 * rounding tie, and zero, negative, huge and non-finite input.
 */
#include "src/spectrum/note_name.h"

#include <limits>

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(NoteName, NamesTheNearestNoteOrDashes) {
    const float inf = std::numeric_limits<float>::infinity();
    // 1000 Hz lies about 14.2 semitones above A4, which rounds to 14 and gives B5. 16 Hz still
    // gets a name while 15.99 Hz gives dashes.
    const struct {
        float hz;
        const char* name;
    } cases[] = {
        {440.0f, "A4"},
        {261.63f, "C4"},
        {1000.0f, "B5"},
        {20000.0f, "D#10"},
        {16.0f, "C0"},
        {20.0f, "D#0"},
        {60.0f, "B1"},
        {27.5f, "A0"},
        {55.0f, "A1"},
        {2500.0f, "D#7"},
        {466.16f, "A#4"},
        {311.13f, "D#4"},
        {15.99f, "--"},
        {0.0f, "--"},
        {-440.0f, "--"},
        {inf, "--"},
        {-inf, "--"},
        {std::numeric_limits<float>::quiet_NaN(), "--"},
        {std::numeric_limits<float>::max(), "C124"},
        {16.8307323f, "C#0"}, // v is exactly 12.5 in single precision: halves round up
    };
    for (const auto& c : cases) {
        EXPECT_EQ(note_name(c.hz), c.name) << c.hz << " Hz";
    }
}

} // namespace
} // namespace pv
