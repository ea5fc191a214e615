#include "framework/gui/param_slider.h"

#include <algorithm>
#include <array>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>

namespace pv::gui {

namespace {

// What a gesture keeps between frames, in the window's state storage under the widget's ids.
enum class Gesture : int { None = 0, Drag = 1, Reset = 2 };

struct GestureKeys {
    ImGuiID gesture;    // Gesture
    ImGuiID drag_value; // normalized, not clamped: motion beyond an end is undone by motion back
    ImGuiID last_sent;  // the normalized value sent last in this gesture
};

// The normalized value of the step that `normalized` lands on.
float on_step(const FloatParameter& param, float normalized) {
    return param.normalized_of(param.plain_of(normalized));
}

void draw_slider(const FloatParameter& param, const ImRect& bb, ImGuiID id, bool hovered,
                 const ParamSliderOptions& options) {
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const bool active = g.ActiveId == id;
    ImGui::RenderNavHighlight(bb, id);
    ImGui::RenderFrame(bb.Min, bb.Max,
                       ImGui::GetColorU32(active    ? ImGuiCol_FrameBgActive
                                          : hovered ? ImGuiCol_FrameBgHovered
                                                    : ImGuiCol_FrameBg),
                       true, style.FrameRounding);
    // A bar from the range's start to the current value (modulation included, like the text),
    // muted so that the text on top of it stays readable.
    const float normalized = std::clamp(param.normalized(), 0.f, 1.f);
    if (normalized > 0.f) {
        ImVec4 bar = style.Colors[active ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab];
        bar.w *= 0.5f;
        ImGui::GetWindowDrawList()->AddRectFilled(
            bb.Min, ImVec2(bb.Min.x + normalized * bb.GetWidth(), bb.Max.y),
            ImGui::GetColorU32(bar), style.FrameRounding);
    }
    if (options.value_text) {
        const std::string text = param.text_with_unit(param.normalized());
        ImGui::RenderTextClipped(bb.Min, bb.Max, text.c_str(), text.c_str() + text.size(), nullptr,
                                 ImVec2(0.5f, 0.5f));
    }
}

} // namespace

bool param_slider(const FloatParameter& param, uint32_t param_id, ParamEditContext& edits,
                  const ParamSliderOptions& options) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    ImGuiContext& g = *GImGui;
    ImGui::PushID(static_cast<int>(param_id));
    // The text field that replaces the slider takes the same id, from the same label.
    const char* label = "##param_slider";
    const ImGuiID id = window->GetID(label);
    const GestureKeys keys{window->GetID("##gesture"), window->GetID("##drag_value"),
                           window->GetID("##last_sent")};
    ImGuiStorage& storage = *window->DC.StateStorage;

    const float width = options.width > 0.f ? options.width : ImGui::CalcItemWidth();
    const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + width,
                                                 window->DC.CursorPos.y + ImGui::GetFrameHeight()));
    ImGui::ItemSize(bb, g.Style.FramePadding.y);
    const bool visible = ImGui::ItemAdd(bb, id, &bb, ImGuiItemFlags_Inputable);

    auto gesture = static_cast<Gesture>(storage.GetInt(keys.gesture, 0));
    // A gesture whose widget lost the active id some other way still ends.
    if (gesture != Gesture::None && g.ActiveId != id) {
        edits.end_edit(param_id);
        storage.SetInt(keys.gesture, 0);
        gesture = Gesture::None;
    }
    if (!visible) {
        ImGui::PopID();
        return false;
    }

    bool sent = false;
    const bool hovered = ImGui::ItemHoverable(bb, id);
    bool typing = ImGui::TempInputIsActive(id);
    if (!typing && gesture == Gesture::None) {
        const bool clicked = hovered && g.IO.MouseClicked[0];
        const bool keyboard = g.NavActivateId == id || g.NavActivateInputId == id;
        if (clicked || keyboard) {
            ImGui::SetActiveID(id, window);
            ImGui::SetFocusID(id, window);
            ImGui::FocusWindow(window);
            if (keyboard || g.IO.KeyCtrl) {
                typing = true;
            } else {
                // The gesture follows the pointer: it opens now, before any value moves.
                edits.begin_edit(param_id);
                if (g.IO.MouseDoubleClicked[0]) {
                    const float n = param.default_normalized();
                    edits.set_normalized(param_id, n);
                    sent = true;
                    gesture = Gesture::Reset;
                } else {
                    gesture = Gesture::Drag;
                    storage.SetFloat(keys.drag_value, param.unmodulated_normalized());
                    storage.SetFloat(keys.last_sent, param.unmodulated_normalized());
                }
                storage.SetInt(keys.gesture, static_cast<int>(gesture));
            }
        }
    }

    if (typing) {
        std::array<char, 64> buffer{};
        const std::string shown = param.text_with_unit(param.normalized());
        shown.copy(buffer.data(), buffer.size() - 1);
        if (ImGui::TempInputText(bb, id, label, buffer.data(), static_cast<int>(buffer.size()),
                                 ImGuiInputTextFlags_AutoSelectAll |
                                     ImGuiInputTextFlags_EnterReturnsTrue)) {
            if (const std::optional<float> n = param.normalized_of_text(buffer.data())) {
                edit_normalized(edits, param_id, *n);
                sent = true;
            }
        }
        ImGui::PopID();
        return sent;
    }

    if (gesture != Gesture::None && g.ActiveId == id) {
        // Motion counts from the frame after the press: the press's own frame may carry the move
        // that brought the pointer here.
        if (gesture == Gesture::Drag && !g.ActiveIdIsJustActivated && g.IO.MouseDelta.x != 0.f &&
            width > 0.f) {
            const float speed = g.IO.KeyShift ? FINE_DRAG_FACTOR : 1.f;
            const float drag =
                storage.GetFloat(keys.drag_value) + g.IO.MouseDelta.x / width * speed;
            storage.SetFloat(keys.drag_value, drag);
            const float n = on_step(param, std::clamp(drag, 0.f, 1.f));
            if (n != storage.GetFloat(keys.last_sent)) {
                edits.set_normalized(param_id, n);
                storage.SetFloat(keys.last_sent, n);
                sent = true;
            }
        }
        if (!g.IO.MouseDown[0]) {
            ImGui::ClearActiveID();
            edits.end_edit(param_id);
            storage.SetInt(keys.gesture, 0);
        }
    }

    draw_slider(param, bb, id, hovered, options);
    ImGui::PopID();
    return sent;
}

} // namespace pv::gui
