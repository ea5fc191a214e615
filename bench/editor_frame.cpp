// The editor's frame time without a window: analysis of both rings, the resonance scan, the
// Grab target and the layout with the graph, as the adapter runs it (ImGui frame included, no
// OpenGL). The toolkit is told that the renderer offsets vertices, as the window's OpenGL 3.2
// renderer does, so the full spectrogram is drawn. The timed frames run in measured_frame, so
// that callgrind can count their instructions apart from the warm-up:
//   valgrind --tool=callgrind --toggle-collect='*measured_frame*' bench_editor_frame
//     --benchmark_filter=<name> --benchmark_min_time=0.01
#include "framework/platform/imgui_session.h"
#include "src/editor/editor.h"
#include "src/params.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <imgui.h>
#include <numbers>
#include <random>

namespace {

// Discards whatever the editor edits, so no host work enters the frame time.
class NoEdits final : public pv::gui::ParamEditContext {
public:
    void begin_edit(uint32_t) override {}
    void set_normalized(uint32_t, double) override {}
    void end_edit(uint32_t) override {}
};

// One timed frame; kept out of line so that profilers see it.
[[gnu::noinline]] void measured_frame(const std::function<void()>& frame) {
    frame();
}

struct Setup {
    pv::ViewMode view = pv::ViewMode::EqView;
    pv::AnalyzerSource source = pv::AnalyzerSource::Post;
    bool bands = false; // eight bands on, three of them dynamic, one selected
    bool noise = false; // broadband rings, so that every spectrogram cell is drawn
};

// Eight bands of every shape, in plain values as a project load stores them.
void switch_bands_on(pv::EqParams& params, pv::SharedDynGains& offsets) {
    struct Band {
        float freq, gain, q, dyn;
        int shape, mode, slope;
    };
    const Band bands[8] = {{40, 0, 0.7f, 0, 3, 0, 1},   {120, 3, 0.8f, -4, 1, 1, 0},
                           {350, -4, 2, 0, 0, 0, 0},    {1000, 5, 1.5f, 6, 0, 2, 0},
                           {2500, -8, 8, 0, 5, 0, 0},   {5000, 2, 1, -3, 6, 1, 0},
                           {9000, 4, 0.7f, 0, 2, 0, 0}, {16000, 0, 0.7f, 0, 4, 2, 1}};
    for (std::size_t i = 0; i < 8; ++i) {
        pv::BandParams& b = params.bands[i];
        b.en.set_normalized(1.f);
        b.freq.load_plain(bands[i].freq);
        b.gain.load_plain(bands[i].gain);
        b.q.load_plain(bands[i].q);
        b.dyn.load_plain(bands[i].dyn);
        b.shape.set_normalized(b.shape.normalized_of_plain(bands[i].shape));
        b.mode.set_normalized(b.mode.normalized_of_plain(bands[i].mode));
        b.slope.set_normalized(b.slope.normalized_of_plain(bands[i].slope));
        (*offsets)[i].store(bands[i].dyn != 0.f ? bands[i].dyn * 0.5f : 0.f);
    }
}

void run(benchmark::State& bench, const Setup& setup) {
    auto params = pv::construct_params();
    auto pre = pv::new_sample_ring();
    auto post = pv::new_sample_ring();
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.f, 0.2f);
    for (std::size_t i = 0; i < pv::SampleRing::kSlots; ++i) {
        const double t = static_cast<double>(i);
        if (setup.noise) {
            pre->push(noise(rng));
            post->push(noise(rng));
        } else {
            pre->push(0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 0.01 * t)));
            post->push(0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 0.02 * t)));
        }
    }
    auto offsets = std::make_shared<std::array<std::atomic<float>, 8>>();
    if (setup.bands)
        switch_bands_on(*params, offsets);
    auto editor = pv::build_editor(params, pre, post, std::make_shared<std::atomic<float>>(48000.f),
                                   offsets, std::make_shared<std::atomic<float>>(0.5f),
                                   std::make_shared<std::atomic<float>>(0.4f));
    auto cell = editor->state_cell<pv::EditorState>();
    {
        auto state = cell->write();
        state->view_mode = setup.view;
        state->analyzer_source = setup.source;
        if (setup.bands)
            state->selected_band = 3;
    }
    pv::platform::ImGuiSession session(1.f);
    pv::platform::InputQueue input;
    NoEdits edits;
    session.with_current([&] {
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        pv::platform::UiContext ui(session.context());
        editor->setup_style(ui);
        const std::function<void()> frame = [&] {
            session.frame(
                900, 500, 0.025f, input, [&] { editor->frame(ui, edits); }, nullptr);
        };
        // A row every second frame: 280 frames fill the whole history.
        for (int i = 0; i < 300; ++i)
            frame();
        for (auto _ : bench)
            measured_frame(frame);
    });
    std::size_t cells = 0;
    if (setup.view == pv::ViewMode::HistoryView)
        for (const auto& row : cell->write()->post_analyzer.spectrogram)
            for (float level : row)
                cells += level > -72.f ? 1 : 0;
    bench.counters["spectrogram_cells"] = static_cast<double>(cells);
}

void BM_EditorFrame_EqView_Post(benchmark::State& s) {
    run(s, {});
}
void BM_EditorFrame_EqView_EightBands(benchmark::State& s) {
    run(s, {.bands = true});
}
void BM_EditorFrame_HistoryView_FullSpectrogram(benchmark::State& s) {
    run(s, {.view = pv::ViewMode::HistoryView, .bands = true, .noise = true});
}
void BM_EditorFrame_ResonanceView_PrePost(benchmark::State& s) {
    run(s, {.view = pv::ViewMode::ResonanceView, .source = pv::AnalyzerSource::PrePost});
}
BENCHMARK(BM_EditorFrame_EqView_Post)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrame_EqView_EightBands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrame_HistoryView_FullSpectrogram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrame_ResonanceView_PrePost)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
