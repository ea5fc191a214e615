/*
 * Draws two ImGui windows per call: one over the whole viewport that hosts the caller's content in
 * a child area, then a small one at its bottom right that takes the resize drag. The drag is
 * turned into a size from the pointer's offset to the viewport origin and passed to the window
 * state as a request. Both windows are laid out from the viewport, so a request shows on screen
 * only once the viewport itself has changed.
 */
#include "framework/gui/window_region.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <string>

namespace pv::gui {

WindowSize corner_drag_size(float pointer_x, float pointer_y, WindowSize min_size) {
    auto axis = [](float distance, uint32_t minimum) {
        // Treats the pointer as holding the middle of the corner: at 792 points the axis asks for
        // 792 + 8 = 800.
        const double v = static_cast<double>(distance) + RESIZE_CORNER_SIZE * 0.5;
        // NaN and huge values must not reach the integer conversion.
        if (!(v >= minimum))
            return minimum;
        // Infinity passes the test above and is cut to 16384 here, while NaN fails every
        // comparison and gives the minimum. Halves round up: 800.5 becomes 801.
        return static_cast<uint32_t>(std::round(std::min(v, 16384.0)));
    };
    return {axis(pointer_x, min_size.width), axis(pointer_y, min_size.height)};
}

void show_resizable_window_region(const char* id, WindowSize min_size, EditorWindowState& state,
                                  const std::function<void()>& content) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.f);
    ImGui::Begin(id, nullptr, flags);
    // Popped right after Begin has read them, so the content runs with the caller's own style
    // values.
    ImGui::PopStyleVar(5);
    ImGui::BeginChild("content", viewport->Size, false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground);
    content();
    // ImGui wants EndChild and End whatever BeginChild and Begin returned, so neither result is
    // tested.
    ImGui::EndChild();
    ImGui::End();

    // The corner is a window of its own, submitted last, so it stays above the content (the
    // region never comes to the front).
    const ImVec2 corner(RESIZE_CORNER_SIZE, RESIZE_CORNER_SIZE);
    const ImVec2 corner_pos(viewport->Pos.x + viewport->Size.x - corner.x,
                            viewport->Pos.y + viewport->Size.y - corner.y);
    ImGui::SetNextWindowPos(corner_pos);
    ImGui::SetNextWindowSize(corner);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    // ImGui's default minimum window size is larger than 16 points and would push this window past
    // the viewport edge.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    // ImGui hides text after ## but hashes it, so the corner gets an identity apart from the
    // region's.
    const std::string corner_id = std::string(id) + "##resize_corner";
    ImGui::Begin(corner_id.c_str(), nullptr,
                 (flags & ~ImGuiWindowFlags_NoBringToFrontOnFocus) | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(3);
    ImGui::SetCursorScreenPos(corner_pos);
    ImGui::InvisibleButton("corner", corner, ImGuiButtonFlags_MouseButtonLeft);
    // These queries refer to the last submitted item, so they must directly follow the button.
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    if (hovered || active)
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
    // A zero threshold makes a press count as a drag at once, instead of after ImGui's usual dead
    // zone. The button stays active while held, even with the pointer outside the corner.
    if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.f)) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const WindowSize wanted =
            corner_drag_size(mouse.x - viewport->Pos.x, mouse.y - viewport->Pos.y, min_size);
        // Holding the pointer where the size already matches makes no request.
        if (wanted != state.size())
            state.set_requested_size(wanted);
    }
    // Three diagonal grip strokes.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(active    ? ImGuiCol_ResizeGripActive
                                            : hovered ? ImGuiCol_ResizeGripHovered
                                                      : ImGuiCol_ResizeGrip);
    // The 2-point inset and the longest stroke of 12 keep the grip inside the 16-point corner.
    const ImVec2 br(corner_pos.x + corner.x - 2.f, corner_pos.y + corner.y - 2.f);
    for (float d : {4.f, 8.f, 12.f})
        draw->AddLine(ImVec2(br.x - d, br.y), ImVec2(br.x, br.y - d), colour, 1.f);
    ImGui::End();
}

} // namespace pv::gui
