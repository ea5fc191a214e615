#include "tests/editor/headless_editor.h"

#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>
#include <numbers>

namespace pv::test {

HeadlessEditor::HeadlessEditor() {
    editor = build_editor(params, pre_ring, post_ring, host_sample_rate, dyn_gain_offsets, peak_l,
                          peak_r);
    cell = editor->state_cell<EditorState>();
    session.with_current([&] {
        platform::UiContext ui(session.context(), session.scale());
        editor->setup_style(ui);
    });
}

EditorState& HeadlessEditor::state() {
    // Frames run on this thread only, so no frame holds the lock while a test looks.
    return *cell->write();
}

void HeadlessEditor::run_frames(int n) {
    for (int i = 0; i < n; ++i) {
        session.with_current([&] {
            platform::UiContext ui(session.context(), session.scale());
            const WindowSize size = params->editor_state->size();
            ImDrawData* data = session.frame(
                static_cast<float>(size.width), static_cast<float>(size.height), 1.f / 40.f, input,
                [&] {
                    ImGui::LogToBuffer();
                    editor->frame(ui, edits);
                    text = ImGui::GetCurrentContext()->LogBuffer.c_str();
                    ImGui::LogFinish();
                },
                nullptr);
            repaint_delay = ui.last_repaint_delay();
            draw_lists.clear();
            for (int l = 0; data && l < data->CmdListsCount; ++l) {
                const ImDrawList* list = data->CmdLists[l];
                draw_lists.push_back({list->_OwnerName ? list->_OwnerName : "",
                                      {list->VtxBuffer.begin(), list->VtxBuffer.end()},
                                      {list->IdxBuffer.begin(), list->IdxBuffer.end()}});
            }
        });
        ++frames;
    }
}

void HeadlessEditor::move_pointer(float x, float y) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::PointerMove;
    e.x = x;
    e.y = y;
    input.push(e);
}

void HeadlessEditor::press(int button) {
    push_button(button, true);
}
void HeadlessEditor::release(int button) {
    push_button(button, false);
}

void HeadlessEditor::click_at(float x, float y, int button) {
    move_pointer(x, y);
    press(button);
    run_frames(1);
    release(button);
    run_frames(1);
}

void HeadlessEditor::double_click_at(float x, float y, int button) {
    click_at(x, y, button);
    click_at(x, y, button);
}

void HeadlessEditor::drag(ImVec2 from, ImVec2 to, int steps, int button) {
    move_pointer(from.x, from.y);
    press(button);
    run_frames(1);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        move_pointer(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        run_frames(1);
    }
    release(button);
    run_frames(1);
}

void HeadlessEditor::set_modifiers(bool shift, bool ctrl) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::Modifiers;
    e.modifiers.shift = shift;
    e.modifiers.ctrl = ctrl;
    input.push(e);
}

void HeadlessEditor::scroll(float steps) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::Wheel;
    e.steps = steps;
    input.push(e);
}

void HeadlessEditor::key(platform::Key k, bool release_after) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::Key;
    e.key = k;
    e.down = true;
    input.push(e);
    if (release_after) {
        e.down = false;
        input.push(e);
    }
}

void HeadlessEditor::type_text(const std::string& text) {
    for (unsigned char c : text) {
        platform::InputEvent e;
        e.kind = platform::InputEvent::Kind::Text;
        e.codepoint = c;
        input.push(e);
    }
}

void HeadlessEditor::push_button(int button, bool down) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::Button;
    e.button = button;
    e.down = down;
    input.push(e);
}

void fill_ring_with_sine(SampleRing& ring, double cycles_per_sample, float amplitude) {
    for (std::size_t i = 0; i < SampleRing::kSlots; ++i)
        ring.push(amplitude *
                  static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles_per_sample *
                                              static_cast<double>(i))));
}

} // namespace pv::test
