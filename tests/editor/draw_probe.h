#pragma once
// What the headless editor's latest frame drew, read back from its draw lists: texts found by
// their glyphs, filled shapes, strokes, rectangles and dials, and where the graph's axes put a
// frequency and a gain.

#include "framework/platform/fonts.h"
#include "tests/editor/headless_editor.h"

#include <imgui.h>
#include <imgui_internal.h> // ImRect
#include <string>
#include <string_view>
#include <vector>

namespace pv::test {

// Window names: the graph's panel, the band card, its knob cells and the shape popup.
std::string central_panel(); // a child window named by its id alone
inline constexpr std::string_view CARD = "##palvorin_band_card";
inline constexpr std::string_view FREQ_CELL = "##freq_cell";
inline constexpr std::string_view GAIN_CELL = "##gain_cell";
inline constexpr std::string_view Q_CELL = "##q_cell";
inline constexpr std::string_view DYN_CELL = "##dyn_cell";
inline constexpr std::string_view SHAPE_POPUP = "##Combo";

// Whether a draw list is that of a window whose own name (after its parents' names and the "/")
// starts with `owner`; every list is when `owner` is empty.
bool owned_by(const DrawListCopy& list, std::string_view owner);

// Where a text was drawn in the latest frame, found by its glyphs in `font` (the toolkit's
// default font when null), in the lists of `owner`: runs of glyph quads in one colour whose
// atlas rectangles spell it (blanks draw none); every place, in drawing order.
struct DrawnText {
    ImRect rect;
    ImU32 colour;
    ImVec2 centre() const { return rect.GetCenter(); }
};
std::vector<DrawnText> find_drawn_text(HeadlessEditor& h, const std::string& text,
                                       ImFont* font = nullptr, std::string_view owner = {});
// The editor font of that style and size in the headless editor's atlas.
ImFont* font_of(HeadlessEditor& h, platform::FontStyle style, float size);

// The centre of the first place of a text; fails the test when it is not drawn.
ImVec2 text_centre(HeadlessEditor& h, const std::string& text, std::string_view owner = {},
                   ImFont* font = nullptr);

// Whether a filled shape of `colour` was drawn over `point`.
bool filled_at(HeadlessEditor& h, ImVec2 point, ImU32 colour);

// The toolkit's dark look, as set up for the editor.
ImU32 style_colour(HeadlessEditor& h, ImGuiCol colour);

// The vertices of the lists of `owner`, in drawing order.
std::vector<ImDrawVert> vertices(const HeadlessEditor& h, std::string_view owner);
// Those of no texture (the atlas' white pixel): text and textured lines left out.
std::vector<ImDrawVert> untextured(HeadlessEditor& h, const std::vector<ImDrawVert>& v);
// Positions of the vertices of exactly one colour, in drawing order.
std::vector<ImVec2> positions_of(const std::vector<ImDrawVert>& v, ImU32 colour);
// An anti-aliased stroke's points: the midpoints of its consecutive opaque-coloured vertex
// pairs (the toolkit puts them either side of each point).
std::vector<ImVec2> stroke_points(const std::vector<ImVec2>& coloured);
// The points of the untextured open polylines (strokes of a width that is not a whole number)
// drawn in exactly `colour` in the lists of `owner`.
std::vector<ImVec2> stroke_points(HeadlessEditor& h, std::string_view owner, ImU32 colour);

// Filled rectangles of one colour (the toolkit's four-vertex rectangle), in drawing order.
struct RectShape {
    ImVec2 min, max;
};
std::vector<RectShape> rects_of(const std::vector<ImDrawVert>& v, ImU32 colour);

// The centroid of a set of points (a filled circle's rim gives its centre).
ImVec2 centroid(const std::vector<ImVec2>& points);
// The centre of the dial in a knob cell: the mean of its filled body circle.
std::optional<ImVec2> dial_centre(const HeadlessEditor& h, std::string_view cell);

// The default 900 x 500 window without a side panel: the central panel is (0, 36)-(900, 472),
// the graph (0, 36)-(872, 472), the meter strip (872, 36)-(900, 472).
inline constexpr float G_LEFT = 0.f, G_TOP = 36.f, G_RIGHT = 872.f, G_BOTTOM = 472.f;

// Written from the graph's axis definitions (a log axis from 20 Hz to 20 kHz, +15 dB at the top
// to -15 dB at the bottom), in double precision; and their inverses.
double x_of(double freq_hz);
double y_of(double gain_db);
double freq_at(double x);
double gain_at(double y);

} // namespace pv::test
