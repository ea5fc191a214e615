#pragma once
// The resizable window region: one undecorated ImGui window over the whole viewport whose
// content is a child area of the same size, with a resize corner on top at the bottom right.
// Dragging the corner asks for a new window size through the window state; the adapter hands
// that request to the host.

#include "framework/gui/editor_window_state.h"

#include <functional>

namespace pv::gui {

// Side of the square resize corner, in points.
inline constexpr float RESIZE_CORNER_SIZE = 16.f;

// The size that a corner drag with the pointer at (`pointer_x`, `pointer_y`) points from the
// window's top-left corner asks for: the distance plus half the corner, raised to `min_size`,
// rounded to whole pixels.
WindowSize corner_drag_size(float pointer_x, float pointer_y, WindowSize min_size);

// Call between NewFrame and Render. `id` names the region (and seeds its child ids).
void show_resizable_window_region(const char* id, WindowSize min_size, EditorWindowState& state,
                                  const std::function<void()>& content);

} // namespace pv::gui
