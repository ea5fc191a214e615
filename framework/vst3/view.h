#pragma once
// The editor's VST3 view: an X11 child window of the host's window, driven by the host's
// Linux run loop (or a thread of our own when the host's frame offers none).

#include <functional>

#include "framework/gui/param_edit.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"

namespace pv::gui {
class EditorHost;
}

namespace pv::vst3 {

// What a view knows of the instance that made it. The instance outlives its views: each view
// holds a reference to it.
struct ViewContext {
    gui::EditorHost& editor;
    gui::ParamEditContext& edits;
    Steinberg::FUnknown& owner;                             // referenced for the view's life
    std::function<void(Steinberg::IPlugView* view)> closed; // the view is going away
};

// A new view with one reference held by the caller.
Steinberg::IPlugView* create_vst3_view(const ViewContext& context);

// The resize task of a state load: asks the view's frame for the editor's requested size (its
// pending request, else its size, times the scale). On the view's GUI thread at once; from any
// other thread at the next turn of the host's run loop while the view is attached to one (a view
// without a host loop has no GUI-thread turn to use, and the request is dropped).
void request_view_resize(Steinberg::IPlugView* view);

} // namespace pv::vst3
