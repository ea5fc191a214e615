#pragma once
// What the band card tests read back from the headless editor's draw lists beyond texts: the
// points of a stroke of one colour, the vertices of a colour, a knob's dial; and the card opened
// on a band.

#include "tests/editor/bars_support.h"
#include "tests/editor/headless_editor.h"

#include <cstddef>
#include <imgui.h>
#include <optional>
#include <string_view>
#include <vector>

namespace pv::test {

// The points of the untextured open polylines (strokes of a width that is not a whole number)
// drawn in exactly `colour` in the lists of `owner` (owned_by), in drawing order: the toolkit
// draws each point as a pair of vertices of that colour on either side of it. Text is left out.
std::vector<ImVec2> stroke_points(HeadlessEditor& h, std::string_view owner, ImU32 colour);

// Every vertex of exactly `colour` in the lists of `owner`.
std::vector<ImVec2> vertices_of(const HeadlessEditor& h, std::string_view owner, ImU32 colour);

// The centre of the dial in a knob cell: the mean of its filled body circle.
std::optional<ImVec2> dial_centre(const HeadlessEditor& h, std::string_view cell);

// Window names of the card, its knob cells and the shape popup.
inline constexpr std::string_view CARD = "##palvorin_band_card";
inline constexpr std::string_view FREQ_CELL = "##freq_cell";
inline constexpr std::string_view GAIN_CELL = "##gain_cell";
inline constexpr std::string_view Q_CELL = "##q_cell";
inline constexpr std::string_view DYN_CELL = "##dyn_cell";
inline constexpr std::string_view SHAPE_POPUP = "##Combo";

// Switches band `index` on as a host would, selects it and draws the frames until the card shows.
void open_card(HeadlessEditor& h, std::size_t index);

// The centre of the first place of `text` in the lists of `owner`, drawn in `font` (the
// toolkit's default when null); fails the test when it is not drawn.
ImVec2 text_in(HeadlessEditor& h, const std::string& text, std::string_view owner,
               ImFont* font = nullptr);

// A complete click at a point.
void click(HeadlessEditor& h, ImVec2 p);

} // namespace pv::test
