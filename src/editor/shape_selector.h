#pragma once
// The band card's shape row: a small drawing of the band's shape and a combo box that names it
// and lists all seven, each with its drawing. A choice is one edit of the band's `shape`, sent
// also when it is the shape already set; no undo snapshot. Editor thread, inside a frame.

#include <cstdint>
#include <imgui.h>

namespace pv {

struct BandParams;
class ParamEdits;

// An exact 18 x 12 point rectangle in the current layout with the shape's response drawn in it
// as an open polyline in `colour`. Expects a shape index 0..6.
void draw_shape_icon(int32_t shape, ImU32 colour);

// The icon of the band's shape in `colour`, then the 92-point combo box with the shape's name;
// its popup is shape_menu. One toolkit id serves every band.
void shape_combo(const BandParams& band, ImU32 colour, ParamEdits& edits);

// The popup's seven rows, shapes 0 to 6.
void shape_menu(const BandParams& band, ParamEdits& edits);

// One row: the icon of `shape`, then its name, selected while it is the band's shape; a click
// edits the band's shape to it.
void shape_menu_entry(int32_t shape, const BandParams& band, ParamEdits& edits);

} // namespace pv
