#include "src/editor/undo.h"

#include "src/editor/param_edits.h"
#include "src/params.h"

namespace pv {

namespace {

uint8_t captured_index(int32_t index, int32_t count) {
    // An index outside the enumeration is kept as its first variant.
    return static_cast<uint8_t>(index >= 0 && index < count ? index : 0);
}

// Undo and redo: the newest entry of `from` is restored; the bands as they were go to `to`,
// where no limit applies (the two lists together never hold more than UNDO_LIMIT).
void move_newest(std::vector<EqSnapshot>& from, std::vector<EqSnapshot>& to, const EqParams& params,
                 gui::ParamEditContext& edits) {
    if (from.empty())
        return;
    const EqSnapshot s = from.back();
    from.pop_back();
    to.push_back(capture_snapshot(params));
    restore_snapshot(params, edits, s);
}

} // namespace

EqSnapshot capture_snapshot(const EqParams& params) {
    EqSnapshot s;
    for (std::size_t i = 0; i < params.bands.size(); ++i) {
        const BandParams& b = params.bands[i];
        BandSnapshot& out = s.bands[i];
        out.enabled = b.en.plain();
        out.freq = b.freq.plain();
        out.gain = b.gain.plain();
        out.q = b.q.plain();
        out.dyn = b.dyn.plain();
        out.shape = captured_index(b.shape.plain(), 7);
        // Mid and Side keep their index, anything else is Stereo; the split likewise.
        out.mode = captured_index(b.mode.plain(), 3);
        out.split = captured_index(b.split.plain(), 3);
        out.slope = b.slope.plain() == 1 ? 1 : 0;
    }
    return s;
}

void write_band(const EqParams& params, gui::ParamEditContext& edits, std::size_t band,
                const BandSnapshot& s) {
    ParamEdits e(edits, params);
    const BandParams& b = params.bands[band];
    e.set_on(b.en, s.enabled);
    e.set_plain(b.freq, s.freq);
    e.set_plain(b.gain, s.gain);
    e.set_plain(b.q, s.q);
    e.set_index(b.shape, s.shape);
    e.set_index(b.slope, s.slope);
    e.set_index(b.mode, s.mode);
    e.set_plain(b.dyn, s.dyn);
}

void restore_snapshot(const EqParams& params, gui::ParamEditContext& edits,
                      const EqSnapshot& snapshot) {
    ParamEdits e(edits, params);
    for (std::size_t i = 0; i < params.bands.size(); ++i) {
        write_band(params, edits, i, snapshot.bands[i]);
        e.set_index(params.bands[i].split, snapshot.bands[i].split);
    }
}

void push_undo(EditorState& state, const EqParams& params) {
    const EqSnapshot s = capture_snapshot(params);
    if (state.undo_stack.size() >= UNDO_LIMIT)
        state.undo_stack.erase(state.undo_stack.begin());
    state.undo_stack.push_back(s);
    state.redo_stack.clear();
}

void undo_edit(EditorState& state, const EqParams& params, gui::ParamEditContext& edits) {
    move_newest(state.undo_stack, state.redo_stack, params, edits);
}

void redo_edit(EditorState& state, const EqParams& params, gui::ParamEditContext& edits) {
    move_newest(state.redo_stack, state.undo_stack, params, edits);
}

void copy_to_other_slot(EditorState& state, const EqParams& params) {
    (state.slot_b_active ? state.slot_a : state.slot_b) = capture_snapshot(params);
}

void toggle_ab_slot(EditorState& state, const EqParams& params, gui::ParamEditContext& edits) {
    EqSnapshot& current = state.slot_b_active ? state.slot_b : state.slot_a;
    const EqSnapshot& other = state.slot_b_active ? state.slot_a : state.slot_b;
    current = capture_snapshot(params);
    restore_snapshot(params, edits, other);
    state.slot_b_active = !state.slot_b_active;
}

} // namespace pv
