#pragma once
// Runs the real editor without a window: its own ImGui context with the editor fonts, the editor
// object built as the plug-in builds it, synthetic input, N frames, and a parameter-edit context
// that records what it is sent and applies it at once, as the framework's does.

#include "framework/gui/editor_object.h"
#include "framework/params/listing.h"
#include "framework/platform/imgui_session.h"
#include "framework/platform/input.h"
#include "src/editor/editor.h"
#include "src/params.h"

#include <imgui.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pv::test {

// One draw list of the latest frame, copied: what the painter drew for one window.
struct DrawListCopy {
    std::string owner; // the window's name
    std::vector<ImDrawVert> vertices;
    std::vector<uint32_t> indices; // into `vertices`: the commands' vertex offsets are added
};

struct RecordedEdit {
    enum class Kind { Begin, Set, End } kind;
    uint32_t param_id;
    double value; // Set only
};

// Records what it is sent; given parameters, it also applies every set to them at once.
class RecordingEdits final : public gui::ParamEditContext {
public:
    RecordingEdits() = default;
    explicit RecordingEdits(EqParams& apply_to);
    void begin_edit(uint32_t id) override { edits.push_back({RecordedEdit::Kind::Begin, id, 0}); }
    void set_normalized(uint32_t id, double v) override;
    void end_edit(uint32_t id) override { edits.push_back({RecordedEdit::Kind::End, id, 0}); }
    std::vector<RecordedEdit> edits;

private:
    std::optional<ParamListing> listing_;
};

// A band in plain values, for setting one up as a host or a project load would.
struct Band {
    bool en = true;
    float freq = 1000.f;
    float gain = 0.f;
    float q = 1.f;
    int shape = 0; // BandShape index
    int mode = 0;  // StereoMode index
    int slope = 0; // BandSlope index
    float dyn = 0.f;
};

class HeadlessEditor {
public:
    // With `vertex_offsets`, as the window's renderer allows, a draw list may hold more vertices
    // than 16-bit indices address.
    explicit HeadlessEditor(bool vertex_offsets = true);

    // Runs `n` frames at the window state's size; input pushed before is handed over as the
    // frames allow (one state change per button per frame).
    void run_frames(int n = 1);

    // Synthetic input, in points.
    void move_pointer(float x, float y);
    void press(int button = 0);
    void release(int button = 0);
    // Move, press, one frame, release, one frame: a complete click.
    void click_at(float x, float y, int button = 0);
    void click_at(ImVec2 p, int button = 0) { click_at(p.x, p.y, button); }
    // Wheel steps (positive scrolls up); ImGui reads 50 points a step.
    void scroll(float steps);
    // Two complete clicks within the toolkit's double-click time.
    void double_click_at(float x, float y, int button = 0);
    // Press at `from`, move to `to` in `steps` frames (one move per frame), release, one frame.
    void drag(ImVec2 from, ImVec2 to, int steps = 4, int button = 0);
    // Shift and Ctrl from the next frame on.
    void set_modifiers(bool shift, bool ctrl = false);
    // A key going down (and up again in a later frame when `release` is set).
    void key(platform::Key k, bool release = true);
    // Text typed into the focused field (Latin-1 codepoints).
    void type_text(const std::string& text);

    // The editor state; only between frames.
    EditorState& state();

    // Sets band `index` as a host would, not through the editor's edits.
    void set_band(std::size_t index, const Band& band);
    // Switches band `index` on as a host would, selects it and draws the frames until its card
    // shows.
    void open_card(std::size_t index);

    // How many edits are recorded so far; the edits recorded since such a mark.
    std::size_t mark() const { return edits.edits.size(); }
    std::vector<RecordedEdit> edits_since(std::size_t mark) const;

    std::shared_ptr<EqParams> params = construct_params();
    std::shared_ptr<SampleRing> pre_ring = new_sample_ring();
    std::shared_ptr<SampleRing> post_ring = new_sample_ring();
    SharedF32 host_sample_rate = std::make_shared<std::atomic<float>>(44100.f);
    SharedDynGains dyn_gain_offsets = std::make_shared<std::array<std::atomic<float>, 8>>();
    SharedF32 peak_l = std::make_shared<std::atomic<float>>(0.f);
    SharedF32 peak_r = std::make_shared<std::atomic<float>>(0.f);

    std::unique_ptr<gui::EditorObject> editor;
    platform::ImGuiSession session{1.f};
    platform::InputQueue input;
    RecordingEdits edits{*params};
    // The latest frame's repaint request.
    std::optional<std::chrono::milliseconds> repaint_delay;
    int frames = 0;
    // The latest frame's draw lists, back to front.
    std::vector<DrawListCopy> draw_lists;

    std::shared_ptr<gui::RwCell<EditorState>> cell;

private:
    void push_button(int button, bool down);
};

// Fills a ring with a steady sine of `cycles_per_sample` and amplitude `amplitude`.
void fill_ring_with_sine(SampleRing& ring, double cycles_per_sample, float amplitude);

} // namespace pv::test
