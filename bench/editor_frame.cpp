// The editor's frame time without a window: analysis of both rings, the resonance scan, the
// Grab target and the layout, as the adapter runs it (ImGui frame included, no OpenGL).
#include "framework/platform/imgui_session.h"
#include "src/editor/editor.h"
#include "src/params.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

class NoEdits final : public pv::gui::ParamEditContext {
public:
    void begin_edit(uint32_t) override {}
    void set_normalized(uint32_t, double) override {}
    void end_edit(uint32_t) override {}
};

// `card`: a band switched on and selected, so that its card is drawn too.
void run(benchmark::State& bench, pv::ViewMode view, pv::AnalyzerSource source,
         std::optional<std::size_t> card = std::nullopt) {
    auto params = pv::construct_params();
    auto pre = pv::new_sample_ring();
    auto post = pv::new_sample_ring();
    for (std::size_t i = 0; i < pv::SampleRing::kSlots; ++i) {
        const double t = static_cast<double>(i);
        pre->push(0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 0.01 * t)));
        post->push(0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 0.02 * t)));
    }
    auto editor = pv::build_editor(params, pre, post, std::make_shared<std::atomic<float>>(48000.f),
                                   std::make_shared<std::array<std::atomic<float>, 8>>(),
                                   std::make_shared<std::atomic<float>>(0.f),
                                   std::make_shared<std::atomic<float>>(0.f));
    {
        auto state = editor->state_cell<pv::EditorState>()->write();
        state->view_mode = view;
        state->analyzer_source = source;
        state->selected_band = card;
    }
    if (card)
        params->bands[*card].en.set_normalized(1.f);
    pv::platform::ImGuiSession session(1.f);
    pv::platform::InputQueue input;
    NoEdits edits;
    session.with_current([&] {
        pv::platform::UiContext ui(session.context());
        editor->setup_style(ui);
        for (auto _ : bench) {
            session.frame(
                900, 500, 0.025f, input, [&] { editor->frame(ui, edits); }, nullptr);
        }
    });
}

void BM_EditorFrame_EqView_Post(benchmark::State& s) {
    run(s, pv::ViewMode::EqView, pv::AnalyzerSource::Post);
}
void BM_EditorFrame_ResonanceView_PrePost(benchmark::State& s) {
    run(s, pv::ViewMode::ResonanceView, pv::AnalyzerSource::PrePost);
}
void BM_EditorFrame_EqView_BandCard(benchmark::State& s) {
    run(s, pv::ViewMode::EqView, pv::AnalyzerSource::Post, 3);
}
BENCHMARK(BM_EditorFrame_EqView_Post)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrame_EqView_BandCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrame_ResonanceView_PrePost)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
