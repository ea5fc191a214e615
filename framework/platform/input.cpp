/*
 * Feeds queued window events into ImGui's IO state, one frame's share at a time. install_key_map
 * points ImGui's named keys at our Key indices, so the io.KeysDown slots that apply writes are the
 * ones ImGui looks up. apply works from the front of the queue in arrival order; when it has to
 * stop, the blocking event stays in front and the next call begins with it.
 */
#include "framework/platform/input.h"

#include <bitset>
#include <imgui.h>

namespace pv::platform {

void install_key_map(ImGuiIO& io) {
    auto map = [&](ImGuiKey_ imgui_key, Key key) { io.KeyMap[imgui_key] = static_cast<int>(key); };
    map(ImGuiKey_Tab, Key::Tab);
    map(ImGuiKey_LeftArrow, Key::Left);
    map(ImGuiKey_RightArrow, Key::Right);
    map(ImGuiKey_UpArrow, Key::Up);
    map(ImGuiKey_DownArrow, Key::Down);
    map(ImGuiKey_PageUp, Key::PageUp);
    map(ImGuiKey_PageDown, Key::PageDown);
    map(ImGuiKey_Home, Key::Home);
    map(ImGuiKey_End, Key::End);
    map(ImGuiKey_Insert, Key::Insert);
    map(ImGuiKey_Delete, Key::Delete);
    map(ImGuiKey_Backspace, Key::Backspace);
    map(ImGuiKey_Space, Key::Space);
    map(ImGuiKey_Enter, Key::Enter);
    map(ImGuiKey_Escape, Key::Escape);
    map(ImGuiKey_KeyPadEnter, Key::KeypadEnter);
    map(ImGuiKey_A, Key::A);
    map(ImGuiKey_C, Key::C);
    map(ImGuiKey_V, Key::V);
    map(ImGuiKey_X, Key::X);
    map(ImGuiKey_Y, Key::Y);
    map(ImGuiKey_Z, Key::Z);
}

bool InputQueue::apply(ImGuiIO& io) {
    constexpr size_t BUTTONS = sizeof(io.MouseDown) / sizeof(io.MouseDown[0]);
    // Both sets start empty on every call, which limits each button and key to one change per
    // frame. Press, release, press of button 0 in one batch takes three calls: down, up, down,
    // with true returned from the first two.
    std::bitset<BUTTONS> buttons_changed;
    std::bitset<static_cast<size_t>(Key::Count)> keys_changed;
    while (!events_.empty()) {
        const InputEvent& e = events_.front();
        switch (e.kind) {
        case InputEvent::Kind::PointerMove:
            io.MousePos = ImVec2(e.x, e.y);
            break;
        case InputEvent::Kind::PointerLeave:
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            break;
        case InputEvent::Kind::Button: {
            // Leaving the switch still reaches pop_front, so an event with an unusable index is
            // dropped instead of blocking the queue.
            if (e.button < 0 || static_cast<size_t>(e.button) >= BUTTONS)
                break;
            const auto b = static_cast<size_t>(e.button);
            if (io.MouseDown[b] == e.down)
                break;
            // Returns before pop_front, so this event and those behind it keep their order for the
            // next frame.
            if (buttons_changed[b])
                return true;
            buttons_changed[b] = true;
            io.MouseDown[b] = e.down;
            break;
        }
        case InputEvent::Kind::Wheel:
            // Adds rather than assigns, so several wheel events in one frame sum up.
            io.MouseWheel += e.steps;
            break;
        case InputEvent::Kind::Key: {
            const auto k = static_cast<size_t>(e.key);
            if (e.key == Key::Unknown || k >= keys_changed.size())
                break;
            if (io.KeysDown[k] != e.down) {
                if (keys_changed[k])
                    return true;
                keys_changed[k] = true;
            }
            // A repeated press (auto-repeat) leaves the state as it is; ImGui repeats on its own.
            io.KeysDown[k] = e.down;
            break;
        }
        case InputEvent::Kind::Text:
            // Control codes are no text; keys such as Enter and Backspace go through KeysDown
            // instead.
            if (e.codepoint >= 0x20 && e.codepoint != 0x7F)
                io.AddInputCharacter(e.codepoint);
            break;
        case InputEvent::Kind::Modifiers:
            io.KeyCtrl = e.modifiers.ctrl;
            io.KeyShift = e.modifiers.shift;
            io.KeyAlt = e.modifiers.alt;
            io.KeySuper = e.modifiers.super;
            break;
        case InputEvent::Kind::FocusLost:
            // Releases that happen while another window has the focus may not arrive here, and a
            // key left down would go on repeating.
            for (bool& down : io.KeysDown)
                down = false;
            io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
            break;
        }
        events_.pop_front();
    }
    return false;
}

} // namespace pv::platform
