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
    // Reached only by a value outside the enumerators, which then reads as the default view.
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

std::vector<EqSnapshot> reserved_snapshot_list() {
    std::vector<EqSnapshot> list;
    list.reserve(UNDO_LIMIT);
    return list;
}

std::shared_ptr<gui::RwCell<EditorState>> make_editor_state_cell() {
    // No EditorState ever passes through the stack: the cell's value is value-initialised where
    // make_shared puts it.
    return std::make_shared<gui::RwCell<EditorState>>();
}

} // namespace pv
