#include "src/editor/bottom_bar.h"

#include "framework/gui/param_slider.h"
#include "src/editor/param_edits.h"
#include "src/params.h"

#include <string>

namespace pv {

AnalyzerSource next_analyzer_source(AnalyzerSource source) {
    switch (source) {
    case AnalyzerSource::Post:
        return AnalyzerSource::PrePost;
    case AnalyzerSource::PrePost:
        return AnalyzerSource::Pre;
    case AnalyzerSource::Pre:
        break;
    }
    return AnalyzerSource::Post;
}

void show_bottom_bar(AnalyzerSource& analyzer_source, const EqParams& params,
                     gui::ParamEditContext& edits) {
    Row row = Row::from_cursor();
    bottom_bar(row, analyzer_source, params, edits);
}

void bottom_bar(Row& row, AnalyzerSource& analyzer_source, const EqParams& params,
                gui::ParamEditContext& edits) {
    const LabelStyle caption{.size = 10.5f, .colour = rgb(145, 152, 165)};
    row.label("Zero Latency", caption);
    row.space(6.f);
    row.separator(6.f);
    row.space(6.f);
    // The graph, drawn after the bar, shows a new source in this frame already.
    const std::string source = std::string(analyzer_source_text(analyzer_source)) + "###source";
    if (row.selectable(source.c_str(), analyzer_source == AnalyzerSource::PrePost))
        analyzer_source = next_analyzer_source(analyzer_source);
    hover_text("Click to cycle Pre / Post / Pre+Post spectrum");
    row.space(16.f);
    row.separator(6.f);
    row.space(10.f);
    row.label("Output", caption);
    row.space(4.f);
    row.next(ImVec2(OUTPUT_SLIDER_WIDTH, ImGui::GetFrameHeight()));
    gui::param_slider(params.out_gain, param_id(params, params.out_gain), edits,
                      {.width = OUTPUT_SLIDER_WIDTH, .value_text = true});
}

} // namespace pv
