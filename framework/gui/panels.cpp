/*
 * Lays out a window by cutting panels from the edges of one remaining rectangle, left_. top(),
 * bottom() and right() each take a strip and shrink left_, and central() takes what is left, so
 * the order of calls decides the layout and central() goes last. Each hands its strip to
 * show_panel(), which draws it as a child window, runs the caller's content and adds the separator
 * line, if one is wanted. find_panel_rect() looks such a child up again by id.
 */
#include "framework/gui/panels.h"

#include <algorithm>
#include <imgui_internal.h>

namespace pv::gui {

namespace {

enum class Edge { None, Top, Bottom, Left };

void show_panel(ImGuiID id, const ImRect& rect, const PanelFrame& frame, Edge separator,
                bool resize_edge, const std::function<void()>& fn) {
    // BeginChild reads a zero size as all the remaining space, so a panel squeezed to nothing
    // still asks for one point.
    const ImVec2 size(std::max(rect.GetWidth(), 1.f), std::max(rect.GetHeight(), 1.f));
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, frame.fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.margin_x, frame.margin_y));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.f);
    // A child without a border ignores WindowPadding unless the flag asks for it; the frame's
    // margins depend on that.
    ImGui::BeginChild(id, size, false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
    // Popped before the content runs, so that nested children do not inherit the panel's margins
    // and fill.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    fn();

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(rect.Min, rect.Max, false);
    float width = 1.f;
    ImU32 colour = PANEL_SEPARATOR_COLOUR;
    if (resize_edge) {
        // The edge reacts like a resizable panel's, though the fixed width range holds it.
        const ImVec2 saved = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(rect.Min);
        // The edge lies inside the margin, which the panel's own clipping leaves out.
        ImGui::PushClipRect(rect.Min, rect.Max, false);
        ImGui::PushID("resize_edge");
        // The item queries below refer to this button, so no other item may be submitted before
        // them.
        ImGui::InvisibleButton("edge", ImVec2(PANEL_RESIZE_EDGE_WIDTH, size.y));
        ImGui::PopID();
        ImGui::PopClipRect();
        if (ImGui::IsItemActive()) {
            width = 2.f;
            colour = IM_COL32(255, 255, 255, 255);
        } else if (ImGui::IsItemHovered()) {
            width = 1.5f;
            colour = IM_COL32(240, 240, 240, 255);
        }
        if (ImGui::IsItemActive() || ImGui::IsItemHovered())
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        ImGui::SetCursorScreenPos(saved);
    }
    // A filled strip rather than a stroked line: anti-aliasing would smear a one-point stroke over
    // two pixel rows.
    switch (separator) {
    case Edge::Top:
        draw->AddRectFilled(rect.Min, ImVec2(rect.Max.x, rect.Min.y + width), colour);
        break;
    case Edge::Bottom:
        draw->AddRectFilled(ImVec2(rect.Min.x, rect.Max.y - width), rect.Max, colour);
        break;
    case Edge::Left:
        draw->AddRectFilled(rect.Min, ImVec2(rect.Min.x + width, rect.Max.y), colour);
        break;
    case Edge::None:
        break;
    }
    draw->PopClipRect();
    ImGui::EndChild();
}

} // namespace

ImRect PanelArea::top(ImGuiID id, float height, const PanelFrame& frame,
                      const std::function<void()>& fn) {
    // With 500 points left, a height of 40 takes the first 40 and leaves 460; a height of 600
    // takes all 500 and later panels get nothing.
    const float h = std::clamp(height, 0.f, left_.GetHeight());
    const ImRect rect(left_.Min, ImVec2(left_.Max.x, left_.Min.y + h));
    left_.Min.y += h;
    show_panel(id, rect, frame, Edge::Bottom, false, fn);
    return rect;
}

ImRect PanelArea::bottom(ImGuiID id, float height, const PanelFrame& frame,
                         const std::function<void()>& fn) {
    const float h = std::clamp(height, 0.f, left_.GetHeight());
    const ImRect rect(ImVec2(left_.Min.x, left_.Max.y - h), left_.Max);
    left_.Max.y -= h;
    show_panel(id, rect, frame, Edge::Top, false, fn);
    return rect;
}

ImRect PanelArea::right(ImGuiID id, float width, const PanelFrame& frame,
                        const std::function<void()>& fn) {
    const float w = std::clamp(width, 0.f, left_.GetWidth());
    const ImRect rect(ImVec2(left_.Max.x - w, left_.Min.y), left_.Max);
    left_.Max.x -= w;
    show_panel(id, rect, frame, Edge::Left, true, fn);
    return rect;
}

ImRect PanelArea::central(ImGuiID id, const PanelFrame& frame, const std::function<void()>& fn) {
    const ImRect rect = left_;
    // Leaves an empty rectangle at the bottom right corner for a panel added afterwards.
    left_.Min = left_.Max;
    show_panel(id, rect, frame, Edge::None, false, fn);
    return rect;
}

std::optional<ImRect> find_panel_rect(ImGuiID id) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g)
        return std::nullopt;
    // ImGui keeps windows that are no longer drawn in this list; the frame check admits only a
    // panel begun in the current frame.
    for (ImGuiWindow* w : g->Windows)
        if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->ChildId == id &&
            w->LastFrameActive == g->FrameCount)
            return w->Rect();
    return std::nullopt;
}

} // namespace pv::gui
