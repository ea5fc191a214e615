#include "src/editor/editor_state.h"

namespace pv {

std::string_view view_mode_label(ViewMode mode) {
    switch (mode) {
    case ViewMode::EqView:
        return "EQ";
    case ViewMode::HistoryView:
        return "History";
    case ViewMode::ResonanceView:
        return "Resonance";
    }
    return "EQ";
}

std::string_view analyzer_source_text(AnalyzerSource source) {
    switch (source) {
    case AnalyzerSource::Post:
        return "Analyzer: Post";
    case AnalyzerSource::Pre:
        return "Analyzer: Pre";
    case AnalyzerSource::PrePost:
        return "Analyzer: Pre+Post";
    }
    return "Analyzer: Post";
}

EditorState make_editor_state(SpectrumAnalyzer pre, SpectrumAnalyzer post) {
    EditorState s{
        .selected_band = std::nullopt,
        .dragged_band = std::nullopt,
        .pre_analyzer = std::move(pre),
        .post_analyzer = std::move(post),
        .frozen_spectrum = {},
        .undo_stack = {},
        .redo_stack = {},
        .freq_text = {},
        // Both slots start as eight disabled 1 kHz bells (the snapshot's defaults).
        .slot_a = EqSnapshot{},
        .slot_b = EqSnapshot{},
    };
    s.undo_stack.reserve(UNDO_LIMIT);
    s.redo_stack.reserve(UNDO_LIMIT);
    return s;
}

} // namespace pv
