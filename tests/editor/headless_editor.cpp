#include "tests/editor/headless_editor.h"

#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>
#include <numbers>

namespace pv::test {

RecordingEdits::RecordingEdits(EqParams& apply_to) : listing_(list_parameters(apply_to)) {}

void RecordingEdits::set_normalized(uint32_t id, double v) {
    edits.push_back({RecordedEdit::Kind::Set, id, v});
    if (listing_)
        if (const ParamEntry* e = listing_->find(id))
            e->param->set_normalized(static_cast<float>(v));
}

HeadlessEditor::HeadlessEditor(bool vertex_offsets) {
    editor = build_editor(params, pre_ring, post_ring, host_sample_rate, dyn_gain_offsets, peak_l,
                          peak_r);
    cell = editor->state_cell<EditorState>();
    session.with_current([&] {
        if (vertex_offsets)
            ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        platform::UiContext ui(session.context(), session.scale());
        editor->setup_style(ui);
    });
}

EditorState& HeadlessEditor::state() {
    // Frames run on this thread only, so no frame holds the lock while a test looks.
    return *cell->write();
}

void HeadlessEditor::set_band(std::size_t index, const Band& band) {
    BandParams& b = params->bands[index];
    auto set = [](Parameter& p, double plain) { p.set_normalized(p.normalized_of_plain(plain)); };
    set(b.en, band.en ? 1.0 : 0.0);
    set(b.shape, band.shape);
    set(b.mode, band.mode);
    set(b.slope, band.slope);
    // Floats as a project load stores them: exactly (a normalized value need not give 5000 Hz
    // back to the last bit) and unclamped.
    b.freq.load_plain(band.freq);
    b.gain.load_plain(band.gain);
    b.q.load_plain(band.q);
    b.dyn.load_plain(band.dyn);
}

void HeadlessEditor::open_card(std::size_t index) {
    params->bands[index].en.set_normalized(1.f);
    state().selected_band = index;
    // The auto-sized card takes a frame to find its size before it is drawn in place.
    run_frames(3);
}

std::vector<RecordedEdit> HeadlessEditor::edits_since(std::size_t from) const {
    return {edits.edits.begin() + static_cast<std::ptrdiff_t>(from), edits.edits.end()};
}

void HeadlessEditor::run_frames(int n) {
    for (int i = 0; i < n; ++i) {
        session.with_current([&] {
            platform::UiContext ui(session.context(), session.scale());
            const WindowSize size = params->editor_state->size();
            ImDrawData* data = session.frame(
                static_cast<float>(size.width), static_cast<float>(size.height), 1.f / 40.f, input,
                [&] { editor->frame(ui, edits); }, nullptr);
            repaint_delay = ui.last_repaint_delay();
            draw_lists.clear();
            for (int l = 0; data && l < data->CmdListsCount; ++l) {
                const ImDrawList* list = data->CmdLists[l];
                DrawListCopy& copy = draw_lists.emplace_back();
                copy.owner = list->_OwnerName ? list->_OwnerName : "";
                copy.vertices.assign(list->VtxBuffer.begin(), list->VtxBuffer.end());
                for (const ImDrawCmd& cmd : list->CmdBuffer)
                    for (unsigned i = 0; i < cmd.ElemCount; ++i)
                        copy.indices.push_back(cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]);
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
    // The frame between press and release lets the widget see the button held before it goes up.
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
    // Reading bytes as unsigned keeps codes 128 to 255 positive; each byte becomes one codepoint,
    // so multi-byte UTF-8 would arrive as separate characters.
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
    // One push per slot replaces earlier content, and each fill starts again at phase 0.
    for (std::size_t i = 0; i < SampleRing::kSlots; ++i)
        ring.push(amplitude *
                  static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles_per_sample *
                                              static_cast<double>(i))));
}

} // namespace pv::test
