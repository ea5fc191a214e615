#include "src/editor/editor.h"

#include "framework/gui/window_region.h"
#include "src/editor/layout.h"
#include "src/params.h"
#include "src/spectrum/resonance.h"

#include <cmath>
#include <imgui.h>

namespace pv {

float editor_rate(float host_rate) {
    // fmax gives the other operand for NaN.
    return std::fmax(host_rate, 44100.f);
}

SnapTarget snap_target(const SpectrumAnalyzer& post, float rate) {
    if (!post.resonances.empty())
        return {post.resonances.front().freq_hz, post.resonances.front().q};
    SnapTarget target{1000.f, 4.f};
    float best = -90.f;
    for (std::size_t i = 2; i < SpectrumAnalyzer::kBins; ++i) {
        const float f = bin_frequency(i, rate);
        if (f < 30.f || f > 18000.f)
            continue;
        if (post.smoothed_db[i] > best) {
            best = post.smoothed_db[i];
            target.freq = f;
        }
    }
    return target;
}

std::unique_ptr<gui::EditorObject>
build_editor(std::shared_ptr<EqParams> params, std::shared_ptr<SampleRing> pre_ring,
             std::shared_ptr<SampleRing> post_ring, SharedF32 host_sample_rate,
             SharedDynGains dyn_gain_offsets, SharedF32 peak_l, SharedF32 peak_r) {
    std::shared_ptr<EditorWindowState> window_state = params->editor_state;
    std::shared_ptr<gui::RwCell<EditorState>> cell = make_editor_state_cell();
    EditorLinks links{std::move(host_sample_rate), std::move(pre_ring), std::move(post_ring),
                      std::move(peak_l),           std::move(peak_r),   std::move(params),
                      std::move(dyn_gain_offsets)};
    return gui::make_editor_object(
        std::move(window_state), std::move(cell),
        [](platform::UiContext& ui, const EditorState& state) { setup_style(ui, state); },
        [links = std::move(links)](platform::UiContext& ui, gui::ParamEditContext& edits,
                                   EditorState& state) { editor_frame(ui, edits, state, links); },
        1.f);
}

void setup_style(platform::UiContext&, const EditorState&) {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    const ImVec4 fill(WINDOW_FILL[0] / 255.f, WINDOW_FILL[1] / 255.f, WINDOW_FILL[2] / 255.f, 1.f);
    // Window fill: windows, menus and pop-ups; panel fill: frameless panels.
    style.Colors[ImGuiCol_WindowBg] = fill;
    style.Colors[ImGuiCol_PopupBg] = fill;
    style.Colors[ImGuiCol_MenuBarBg] = fill;
    style.Colors[ImGuiCol_ChildBg] = fill;
    // Replaces the whole current style, so style changes made earlier are lost.
    ImGui::GetStyle() = style;
}

void editor_frame(platform::UiContext& ui, gui::ParamEditContext& edits, EditorState& state,
                  const EditorLinks& links) {
    ui.request_repaint_after(REPAINT_DELAY);
    const float rate = editor_rate(links.host_sample_rate->load(std::memory_order_relaxed));
    // The pre analyzer is fed only while the source includes Pre; post runs for every source
    // because the scan and the snap target need it.
    if (state.analyzer_source != AnalyzerSource::Post)
        analyze_frame(state.pre_analyzer, *links.pre_ring);
    analyze_frame(state.post_analyzer, *links.post_ring);
    scan_resonances(state.post_analyzer, rate, state.frozen);
    const float peak_l = links.peak_l->load(std::memory_order_relaxed);
    const float peak_r = links.peak_r->load(std::memory_order_relaxed);
    const SnapTarget snap = snap_target(state.post_analyzer, rate);
    EqParams& params = *links.params;
    gui::show_resizable_window_region(WINDOW_REGION_ID, MIN_WINDOW_SIZE, *params.editor_state, [&] {
        layout_window(state, snap, params, edits, peak_l, peak_r, rate, links.dyn_gain_offsets, ui);
    });
}

} // namespace pv
