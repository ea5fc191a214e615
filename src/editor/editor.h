#pragma once
// The editor's ties to the framework's adapter: building the editor object with the instance,
// the style set-up of each opened window, and the frame.

#include "framework/gui/editor_object.h"
#include "framework/gui/param_edit.h"
#include "framework/platform/ui_context.h"
#include "src/editor/editor_state.h"
#include "src/editor/shared_cells.h"
#include "src/spectrum/sample_ring.h"

#include <chrono>
#include <memory>

namespace pv {

struct EqParams;
struct EqPlugin;

// What the frame callback holds, in this order.
struct EditorLinks {
    SharedF32 host_sample_rate;
    std::shared_ptr<SampleRing> pre_ring;
    std::shared_ptr<SampleRing> post_ring;
    SharedF32 peak_l;
    SharedF32 peak_r;
    std::shared_ptr<EqParams> params;
    SharedDynGains dyn_gain_offsets;
};

inline constexpr std::chrono::milliseconds REPAINT_DELAY{25};
inline constexpr const char* WINDOW_REGION_ID = "palvorin_eq_window";
inline constexpr WindowSize MIN_WINDOW_SIZE{760, 420};
// The fill of windows, pop-ups and frameless panels.
inline constexpr int WINDOW_FILL[3] = {16, 18, 22};

// The editor's sample rate: the host rate floored at 44100; not a number gives 44100.
float editor_rate(float host_rate);

// The Grab target: the first listed resonance, else the loudest bin between 30 Hz and 18 kHz
// (the lowest of equals) with Q 4, else 1000 Hz with Q 4.
SnapTarget snap_target(const SpectrumAnalyzer& post, float rate);

std::unique_ptr<gui::EditorObject>
build_editor(std::shared_ptr<EqParams> params, std::shared_ptr<SampleRing> pre_ring,
             std::shared_ptr<SampleRing> post_ring, SharedF32 host_sample_rate,
             SharedDynGains dyn_gain_offsets, SharedF32 peak_l, SharedF32 peak_r);

// The plug-in object's editor entry, called once while the instance is made: new references to
// its shared members, handed to build_editor. Never absent.
std::unique_ptr<gui::EditorObject> make_editor(const EqPlugin& plugin);

// Once per opened window, before its first frame; the state is not touched.
void setup_style(platform::UiContext& ui, const EditorState& state);

// Every frame of an open window.
void editor_frame(platform::UiContext& ui, gui::ParamEditContext& edits, EditorState& state,
                  const EditorLinks& links);

} // namespace pv
