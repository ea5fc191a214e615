#pragma once
// The editor's own state, one per plug-in instance: made with the instance, kept while the window
// is closed, never saved. Every editor panel reads and writes these fields on the editor thread,
// while the adapter holds the state for writing.

#include "framework/gui/rw_cell.h"
#include "src/editor/snapshot.h"
#include "src/spectrum/analyzer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

enum class ViewMode : uint8_t { EqView = 0, HistoryView = 1, ResonanceView = 2 };
enum class AnalyzerSource : uint8_t { Post = 0, Pre = 1, PrePost = 2 };

std::string_view view_mode_label(ViewMode mode);              // "EQ", "History", "Resonance"
std::string_view analyzer_source_text(AnalyzerSource source); // "Analyzer: Post", ...

// The undo list never holds more snapshots; both lists reserve room for as many.
inline constexpr std::size_t UNDO_LIMIT = 32;

// An empty snapshot list with room for UNDO_LIMIT entries.
std::vector<EqSnapshot> reserved_snapshot_list();

// A value-initialised state is a new one: its fields hold their initial values. The state is
// about 190 KB (mostly the two analyzers), more than some hosts' instance-creation threads have
// as stack, so it is only ever built in place on the heap (make_editor_state_cell); each analyzer
// is made where it lives, the pre one first.
struct EditorState {
    std::optional<std::size_t> selected_band; // band index 0..7
    std::optional<std::size_t> dragged_band;
    SpectrumAnalyzer pre_analyzer = new_spectrum_analyzer();
    SpectrumAnalyzer post_analyzer = new_spectrum_analyzer();
    std::vector<float> frozen_spectrum;                            // dB, copied when Freeze goes on
    std::vector<EqSnapshot> undo_stack = reserved_snapshot_list(); // newest last
    std::vector<EqSnapshot> redo_stack = reserved_snapshot_list();
    std::string freq_text;
    // Both slots start as eight disabled 1 kHz bells (the snapshot's defaults).
    EqSnapshot slot_a;
    EqSnapshot slot_b;
    uint32_t preset_index = 0;
    bool frozen = false;
    bool slot_b_active = false;
    bool freq_editing = false;
    AnalyzerSource analyzer_source = AnalyzerSource::Post;
    ViewMode view_mode = ViewMode::EqView;
};

// A new state in the cell that the editor adapter locks around each frame, built in place.
std::shared_ptr<gui::RwCell<EditorState>> make_editor_state_cell();

// The Grab button's target, worked out anew in every frame.
struct SnapTarget {
    float freq = 1000.f;
    float q = 4.f;
};

} // namespace pv
