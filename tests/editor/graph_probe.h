#pragma once
// For the graph's tests: a headless editor whose edits reach the parameters as the framework's
// do, band set-up in plain values, and a look into what the central panel drew.

#include "tests/editor/headless_editor.h"

#include <imgui.h>
#include <imgui_internal.h> // ImRect
#include <optional>
#include <string_view>
#include <vector>

namespace pv::test {

// The default 900 x 500 window without a side panel: the central panel is (0, 36)-(900, 472),
// the graph (0, 36)-(872, 472), the meter strip (872, 36)-(900, 472).
inline constexpr float G_LEFT = 0.f, G_TOP = 36.f, G_RIGHT = 872.f, G_BOTTOM = 472.f;

// Written from the graph's axis definitions, in double precision.
double x_of(double freq_hz);
double y_of(double gain_db);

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

class GraphRig {
public:
    GraphRig();
    // Sets band `index` as a host would (not through the editor's edits).
    void set_band(std::size_t index, const Band& band);
    // Runs frames; after each, the edits recorded in it are applied to the parameters (sets in
    // their order), as the framework applies an edit at once.
    void frames(int n = 1);
    // A press, `steps` moves (one a frame) and a release, with the edits applied every frame.
    void drag(ImVec2 from, ImVec2 to, int steps);

    // The central panel's vertices of the latest frame.
    std::vector<ImDrawVert> vertices();

    // A text the latest frame drew in the central panel in the editor's monospace font at
    // `size`: the run of glyph quads whose atlas rectangles spell it (blanks draw nothing), in
    // one colour. Its box and colour.
    struct Text {
        ImRect box;
        ImU32 colour;
    };
    std::optional<Text> find_text(std::string_view text, float size);
    // How many edits are recorded so far; the edits recorded since `mark`.
    std::size_t mark() const { return h.edits.edits.size(); }
    std::vector<RecordedEdit> edits_since(std::size_t mark) const;

    HeadlessEditor h;

private:
    std::size_t applied_ = 0;
};

// Positions of the vertices of one colour, in drawing order.
std::vector<ImVec2> positions_of(const std::vector<ImDrawVert>& v, ImU32 colour);
// An anti-aliased stroke's points: the midpoints of its consecutive opaque-coloured vertex
// pairs (the toolkit puts them either side of each point).
std::vector<ImVec2> stroke_points(const std::vector<ImVec2>& coloured);

// Filled rectangles of one colour (the toolkit's four-vertex rectangle), in drawing order.
struct RectShape {
    ImVec2 min, max;
};
std::vector<RectShape> rects_of(const std::vector<ImDrawVert>& v, ImU32 colour);

// The centroid of a set of points (a filled circle's rim gives its centre).
ImVec2 centroid(const std::vector<ImVec2>& points);

} // namespace pv::test
