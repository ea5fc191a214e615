#pragma once
// What the bar, panel, preset and undo tests share: recorded edits read back as complete edits by
// string id, an edit context that applies what it is sent (as the framework's does), the
// normalized values the Parts' formulas give, and texts found where they were drawn.

#include "framework/params/listing.h"
#include "framework/platform/fonts.h"
#include "tests/editor/headless_editor.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::test {

// One begin, set, end on one parameter.
struct CompleteEdit {
    std::string id; // such as "gain_3"
    double value;
    friend bool operator==(const CompleteEdit&, const CompleteEdit&) = default;
};
std::ostream& operator<<(std::ostream& os, const CompleteEdit& e);

// The recorded calls read as complete edits; a call out of that pattern fails the test.
std::vector<CompleteEdit> complete_edits(const EqParams& params,
                                         const std::vector<RecordedEdit>& recorded,
                                         std::size_t from = 0);
// The string id of a host id.
std::string string_id(const EqParams& params, uint32_t param_id);

// Expects the same ids in the same order and values within `tolerance`.
void expect_edits(const std::vector<CompleteEdit>& actual,
                  const std::vector<CompleteEdit>& expected, double tolerance = 1e-6);

// Records like RecordingEdits and applies every set to the parameter at once.
class ApplyingEdits final : public gui::ParamEditContext {
public:
    explicit ApplyingEdits(EqParams& params);
    void begin_edit(uint32_t id) override {
        recorded.push_back({RecordedEdit::Kind::Begin, id, 0});
    }
    void set_normalized(uint32_t id, double v) override;
    void end_edit(uint32_t id) override { recorded.push_back({RecordedEdit::Kind::End, id, 0}); }
    std::vector<RecordedEdit> recorded;

private:
    ParamListing listing_;
};

// Applies the headless editor's recorded sets from `from` on, as the framework would have at once.
void apply_recorded(HeadlessEditor& h, std::size_t from = 0);

// Normalized values by the parameter ranges' formulas, in double precision.
double freq_normalized(double hz);
double q_normalized(double q);
double db_normalized(double db); // gain, dyn, out_gain: -18 to 18 dB

// A host's change of a band parameter (what automation does).
void host_set(FloatParameter& p, float plain);

// Whether a draw list is that of a window whose own name (after its parents' names and the "/")
// starts with `owner`; every list is when `owner` is empty.
bool owned_by(const DrawListCopy& list, std::string_view owner);

// Where a text was drawn in the latest frame, found by its glyphs in `font` (the toolkit's
// default font when null), in the lists of `owner`; every place, in drawing order.
struct DrawnText {
    ImRect rect;
    ImU32 colour;
    ImVec2 centre() const { return rect.GetCenter(); }
};
std::vector<DrawnText> find_drawn_text(HeadlessEditor& h, const std::string& text,
                                       ImFont* font = nullptr, std::string_view owner = {});
// The editor font of that style and size in the headless editor's atlas.
ImFont* font_of(HeadlessEditor& h, platform::FontStyle style, float size);

// The first place of a text; fails the test when it is not drawn.
ImVec2 text_centre(HeadlessEditor& h, const std::string& text, ImFont* font = nullptr);

// Whether a filled shape of `colour` was drawn over `point`.
bool filled_at(HeadlessEditor& h, ImVec2 point, ImU32 colour);

// The toolkit's dark look, as set up for the editor.
ImU32 style_colour(HeadlessEditor& h, ImGuiCol colour);

} // namespace pv::test
