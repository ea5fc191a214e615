#pragma once
// Snapshots of the eight bands and what is built on them: undo and redo, the A/B slots. Editor
// thread only, inside a frame. Captures read the parameters' current values (modulation
// included); writes go through the edit context, so every one reaches the host.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"
#include "src/editor/snapshot.h"

#include <cstddef>

namespace pv {

struct EqParams;

// The eight bands as they are now; changes nothing.
EqSnapshot capture_snapshot(const EqParams& params);

// Eight edits on one band from one band's settings, in this order: `en`, `freq`, `gain`, `q`,
// `shape`, `slope`, `mode`, `dyn` (the split is left to the caller). A snapshot's restore and a
// preset's load write a band alike.
void write_band(const EqParams& params, gui::ParamEditContext& edits, std::size_t band,
                const BandSnapshot& settings);

// Writes a snapshot back: per band, in band order, `en`, `freq`, `gain`, `q`, `shape`, `slope`,
// `mode`, `dyn`, `split` (72 edits). `thresh`, `solo`, `out_gain` and `bypass` stay.
void restore_snapshot(const EqParams& params, gui::ParamEditContext& edits,
                      const EqSnapshot& snapshot);

// Before the edits of every undoable action: the bands as they are become the newest undo entry
// (the oldest goes beyond UNDO_LIMIT) and the redo list empties.
void push_undo(EditorState& state, const EqParams& params);

// The Undo and Redo buttons: the newest entry of one list is restored, and the bands as they
// were go to the other list. An empty list does nothing.
void undo_edit(EditorState& state, const EqParams& params, gui::ParamEditContext& edits);
void redo_edit(EditorState& state, const EqParams& params, gui::ParamEditContext& edits);

// Copy: the bands go into the slot that is not current; nothing is edited.
void copy_to_other_slot(EditorState& state, const EqParams& params);
// A/B: the bands go into the current slot, the other slot is restored and becomes current.
void toggle_ab_slot(EditorState& state, const EqParams& params, gui::ParamEditContext& edits);

} // namespace pv
