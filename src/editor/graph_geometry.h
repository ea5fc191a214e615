#pragma once
// The graph's rectangles and its two axes, shared by the drawing, the editing and the band card.
// Logical points, y growing downwards. The frequency axis is logarithmic from 20 Hz to 20 kHz,
// the gain axis linear from -15 dB (bottom edge) to +15 dB (top edge). Single precision, so
// that a handle is hit exactly where it is drawn.

#include <imgui.h>
#include <imgui_internal.h> // ImRect

namespace pv {

inline constexpr float LN_20 = 2.9957323f;
inline constexpr float LN_1000 = 6.9077549f; // ln (20000 / 20)

// Width of the meter strip at the central panel's right edge.
inline constexpr float METER_STRIP_WIDTH = 28.f;

struct GraphRects {
    ImRect r; // what the central panel has available
    ImRect s; // the meter strip: 28 wide at the right, but never closer than 100 to r's left
    ImRect g; // the graph: from r's top left to the strip's bottom left; senses the pointer
};

GraphRects graph_rects(const ImRect& available);

// x of a frequency in Hz in `g`; callers clamp f to 20..20000 where they must stay on the graph.
float freq_to_x(const ImRect& g, float freq_hz);
// y of a gain in dB in `g`; callers clamp to -15..+15.
float gain_to_y(const ImRect& g, float gain_db);
// The inverses, clamped to the graph's edges: 20 Hz at the left edge, 19999.992 Hz (the single-
// precision e^(ln 20 + ln 1000)) at the right; -15 dB at the bottom, +15 dB at the top.
float x_to_freq(const ImRect& g, float x);
float y_to_gain(const ImRect& g, float y);

// Where a band's handle is drawn and hit: its frequency and static gain clamped onto the graph.
ImVec2 handle_centre(const ImRect& g, float freq_hz, float gain_db);

} // namespace pv
