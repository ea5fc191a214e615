#pragma once
// Fixed panels cut from a rectangle: top and bottom bars over the full width, side panels between
// them, and the central panel in what is left. Each panel is an ImGui child window with a fixed
// id, an exact size, an inner margin and a fill, and a one-point separator line along its inner
// edge (none for the central panel).

#include <cstdint>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h> // ImRect
#include <optional>

namespace pv::gui {

struct PanelFrame {
    float margin_x = 0.f; // inner margin left and right
    float margin_y = 0.f; // inner margin top and bottom
    ImU32 fill = 0;
};

// The dark look's stroke for non-interactive widgets, rgb (60, 60, 60).
inline constexpr ImU32 PANEL_SEPARATOR_COLOUR = IM_COL32(60, 60, 60, 255);
// Width of the side panel's resize edge hit area, in points.
inline constexpr float PANEL_RESIZE_EDGE_WIDTH = 4.f;

class PanelArea {
public:
    // The area left for panels, in screen points; call inside a window.
    explicit PanelArea(ImRect available) : left_(available) {}

    ImRect remaining() const { return left_; }

    // Each returns the panel's rectangle.
    ImRect top(ImGuiID id, float height, const PanelFrame& frame, const std::function<void()>& fn);
    ImRect bottom(ImGuiID id, float height, const PanelFrame& frame,
                  const std::function<void()>& fn);
    // The side panel keeps its resize edge on its inner side (hover and drag highlight it), but
    // its width stays fixed.
    ImRect right(ImGuiID id, float width, const PanelFrame& frame, const std::function<void()>& fn);
    ImRect central(ImGuiID id, const PanelFrame& frame, const std::function<void()>& fn);

private:
    ImRect left_;
};

// The last rectangle of the panel with this id in the current context, if it was shown in the
// latest frame.
std::optional<ImRect> find_panel_rect(ImGuiID id);

} // namespace pv::gui
