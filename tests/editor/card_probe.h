#pragma once
// What the band card tests read back from the headless editor's draw lists: where a text was
// drawn, the points of a polyline of one colour, a knob's dial; and the host's side of the
// edits, which a real wrapper applies at once.

#include "framework/platform/fonts.h"
#include "tests/editor/headless_editor.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <optional>
#include <string_view>
#include <vector>

namespace pv::test {

// The draw lists of the windows whose own name (after their parents' names and the "/") starts
// with `owner`; "" gives all.
std::vector<const DrawListCopy*> lists_of(const HeadlessEditor& h, std::string_view owner);

// The rectangle of `text` as drawn in the font of that style and size (the body text by
// default), in the first list of `owner` that holds it.
std::optional<ImRect> find_text(HeadlessEditor& h, std::string_view text,
                                std::string_view owner = "",
                                platform::FontStyle style = platform::FontStyle::Proportional,
                                float size = platform::BODY_TEXT_SIZE);
// The colour of the first glyph of that text.
std::optional<ImU32> text_colour(HeadlessEditor& h, std::string_view text,
                                 std::string_view owner = "");

// The points of the untextured open polylines (strokes of a width that is not a whole number)
// drawn in exactly `colour` in the lists of `owner`, in drawing order: the toolkit draws each
// point as a pair of vertices of that colour on either side of it. Text is left out.
std::vector<ImVec2> stroke_points(HeadlessEditor& h, std::string_view owner, ImU32 colour);

// Every opaque vertex of `colour` in the lists of `owner`.
std::vector<ImVec2> vertices_of(const HeadlessEditor& h, std::string_view owner, ImU32 colour);

// The centre of the dial in a knob cell: the mean of its filled body circle.
std::optional<ImVec2> dial_centre(const HeadlessEditor& h, std::string_view cell);

// Window names of the card's knob cells.
inline constexpr std::string_view FREQ_CELL = "##freq_cell";
inline constexpr std::string_view GAIN_CELL = "##gain_cell";
inline constexpr std::string_view Q_CELL = "##q_cell";
inline constexpr std::string_view DYN_CELL = "##dyn_cell";

// Switches band `index` on as a host would, selects it and draws two frames (the card shows).
void open_card(HeadlessEditor& h, std::size_t index);

// Applies the values of the edits recorded since `from` to the parameters, as the real edit
// context does; returns the new count.
std::size_t apply_edits(HeadlessEditor& h, std::size_t from);

// A click at the centre of a rectangle.
void click_centre(HeadlessEditor& h, const ImRect& r);

// The edits recorded from `from` on.
std::vector<RecordedEdit> edits_since(const HeadlessEditor& h, std::size_t from);

// One complete edit: begin, set `value`, end on `id`.
std::vector<RecordedEdit> complete_edit(uint32_t id, double value);

// The recorded edits equal `want`: kinds and ids exactly, values within 1e-6 (floats are
// mapped in single precision).
::testing::AssertionResult edits_are(const std::vector<RecordedEdit>& got,
                                     const std::vector<RecordedEdit>& want);

} // namespace pv::test
