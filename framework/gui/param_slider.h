#pragma once
// A horizontal slider for one float parameter: it shows the parameter's current value and its own
// text, and every change it makes is a parameter edit through the edit context, addressed by the
// host id it is given. Editor thread, inside a frame (ImGui current).

#include "framework/gui/param_edit.h"
#include "framework/params/float_param.h"

#include <cstdint>

namespace pv::gui {

struct ParamSliderOptions {
    float width = 0.f;      // points; 0 takes the layout's next item width
    bool value_text = true; // the parameter's text (with its unit) drawn on the slider
};

// A drag with Shift held moves the value this much slower.
inline constexpr float FINE_DRAG_FACTOR = 0.1f;

// Draws the slider and handles its input.
// - Drag: pressing opens one gesture (begin-edit) and releasing closes it (end-edit), whatever the
//   value does in between; pressing alone changes nothing. Horizontal motion moves the value
//   from its unmodulated position, the slider's width spanning the whole range, a tenth of
//   that while Shift is held; each frame whose value lands on another step sends it.
// - Double click: the default value, as one gesture.
// - Ctrl+click or keyboard activation: a text field; Enter sends the text as the parameter's
//   own text-to-value rule reads it (a refused text changes nothing); Escape or a click
//   elsewhere leaves the value.
// Returns true when it sent a value this frame.
bool param_slider(const FloatParameter& param, uint32_t param_id, ParamEditContext& edits,
                  const ParamSliderOptions& options = {});

} // namespace pv::gui
