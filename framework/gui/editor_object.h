#pragma once
// The adapter's editor object: what the plug-in hands the framework once per instance. It holds
// the persisted window state, the style set-up and frame callbacks (which lock the editor state
// for writing around each call) and the scale factor.

#include "framework/gui/editor_window_state.h"
#include "framework/gui/param_edit.h"
#include "framework/gui/rw_cell.h"
#include "framework/platform/ui_context.h"

#include <functional>
#include <memory>
#include <typeinfo>

namespace pv::gui {

struct EditorObject {
    std::shared_ptr<EditorWindowState> window_state;
    // Once per opened window, before its first frame.
    std::function<void(platform::UiContext&)> setup_style;
    // Every frame while the window is open.
    std::function<void(platform::UiContext&, ParamEditContext&)> frame;
    // Pixels per point; the host sets it while no window is open.
    float scale = 1.f;

    // The state cell the callbacks lock, for code that knows its type (tests, diagnostics).
    template <class State>
    std::shared_ptr<RwCell<State>> state_cell() const {
        if (state_type == nullptr || *state_type != typeid(RwCell<State>))
            return nullptr;
        return std::static_pointer_cast<RwCell<State>>(state);
    }
    std::shared_ptr<void> state;
    const std::type_info* state_type = nullptr;
};

// Binds the callbacks to a state cell: each call holds the cell's write lock, so the editor
// code itself never takes a lock.
template <class State, class SetupFn, class FrameFn>
std::unique_ptr<EditorObject> make_editor_object(std::shared_ptr<EditorWindowState> window_state,
                                                 std::shared_ptr<RwCell<State>> state,
                                                 SetupFn setup, FrameFn frame, float scale = 1.f) {
    auto editor = std::make_unique<EditorObject>();
    editor->window_state = std::move(window_state);
    editor->setup_style = [state, setup](platform::UiContext& ui) {
        auto locked = state->write();
        setup(ui, *locked);
    };
    editor->frame = [state, frame](platform::UiContext& ui, ParamEditContext& edits) mutable {
        auto locked = state->write();
        frame(ui, edits, *locked);
    };
    editor->scale = scale;
    editor->state = state;
    editor->state_type = &typeid(RwCell<State>);
    return editor;
}

} // namespace pv::gui
