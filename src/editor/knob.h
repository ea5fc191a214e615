#pragma once
// The band card's rotary control of one float parameter: its value text, a dial with a
// 270-degree track and a lit value arc, and a caption. A vertical drag on the dial (finer with
// Shift), the wheel over it and a double click (back to the default) edit the parameter; none
// of them records an undo snapshot. Editor thread, inside a frame; keeps nothing between frames.

#include <imgui.h>
#include <optional>
#include <string_view>

namespace pv {

class FloatParameter;
class ParamEdits;

// The normalized step of one frame's scroll (points, positive when the wheel turns away from the
// user): the raw amount when it is beyond the dead band, else the smoothed amount; none when
// that too is inside it. Shift makes the step finer; a step never exceeds 0.08 either way.
std::optional<float> knob_wheel_step(float raw_scroll, float smoothed_scroll, bool shift);

// Lays out, answers and draws one knob in the current layout, its three items top to bottom and
// left-aligned. `size` is the side of the dial's square; `colour` lights the value arc.
void knob(const FloatParameter& param, float size, ParamEdits& edits, ImU32 colour,
          std::string_view caption);

// The content of one knob cell: the knob with each of its items centred in the width that the
// current region offers.
void knob_cell(const FloatParameter& param, float size, ParamEdits& edits, ImU32 colour,
               std::string_view caption);

} // namespace pv
