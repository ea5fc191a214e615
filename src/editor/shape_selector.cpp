#include "src/editor/shape_selector.h"

#include "src/editor/draw_helpers.h"
#include "src/editor/param_edits.h"
#include "src/editor/row_layout.h"
#include "src/params.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace pv {

namespace {

constexpr float ICON_WIDTH = 18.f;
constexpr float ICON_HEIGHT = 12.f;
constexpr float ICON_STROKE = 1.6f;
constexpr ImU32 MENU_ICON_COLOUR = rgb(200, 206, 218);
constexpr float COMBO_WIDTH = 92.f;
constexpr const char* COMBO_ID = "##band_shape";

struct IconPoint {
    float x, y;
};

struct IconLine {
    std::array<IconPoint, 5> points;
    int count;
};

// Relative to the rectangle's top-left corner, on the lines L = 1, R = 17, T = 2 (high),
// B = 10 (low), cx = 9 and cy = 6; left to right. The cuts and the shelves are mirror images
// about cx.
constexpr std::array<IconLine, 7> ICON_LINES{{
    {{{{1, 7.5f}, {5, 7}, {9, 2}, {13, 7}, {17, 7.5f}}}, 5},        // Bell
    {{{{1, 3}, {6.5f, 3}, {11.5f, 9}, {17, 9}}}, 4},                // LowShelf
    {{{{1, 9}, {6.5f, 9}, {11.5f, 3}, {17, 3}}}, 4},                // HighShelf
    {{{{1, 10}, {7, 3.5f}, {10, 3}, {17, 3}}}, 4},                  // LowCut
    {{{{1, 3}, {8, 3}, {11, 3.5f}, {17, 10}}}, 4},                  // HighCut
    {{{{1, 3.5f}, {6, 3.5f}, {9, 10}, {12, 3.5f}, {17, 3.5f}}}, 5}, // Notch
    {{{{1, 10}, {6, 9}, {9, 2}, {12, 9}, {17, 10}}}, 5},            // BandPass
}};

// An index outside the shapes (which the parameter never holds) shows as Bell.
int32_t known_shape(int32_t s) {
    return s >= 0 && s < static_cast<int32_t>(ICON_LINES.size()) ? s : 0;
}

int32_t shown_shape(const BandParams& band) {
    return known_shape(band.shape.plain());
}

} // namespace

void draw_shape_icon(int32_t shape, ImU32 colour) {
    ImGui::Dummy(ImVec2(ICON_WIDTH, ICON_HEIGHT));
    const ImVec2 origin = ImGui::GetItemRectMin();
    const IconLine& line = ICON_LINES[static_cast<std::size_t>(known_shape(shape))];
    std::array<ImVec2, 5> points;
    for (int i = 0; i < line.count; ++i) {
        const IconPoint p = line.points[static_cast<std::size_t>(i)];
        points[static_cast<std::size_t>(i)] = ImVec2(origin.x + p.x, origin.y + p.y);
    }
    ImGui::GetWindowDrawList()->AddPolyline(points.data(), line.count, colour, ImDrawFlags_None,
                                            ICON_STROKE);
}

void shape_combo(const BandParams& band, ImU32 colour, ParamEdits& edits) {
    const float height = ImGui::GetFrameHeight();
    Row row = Row::from_cursor(Row::Direction::LeftToRight, height,
                               ICON_WIDTH + ImGui::GetStyle().ItemSpacing.x + COMBO_WIDTH);
    row.next(ImVec2(ICON_WIDTH, ICON_HEIGHT));
    draw_shape_icon(shown_shape(band), colour);
    const std::string name(shape_variant_name(shown_shape(band)));
    row.next(ImVec2(COMBO_WIDTH, height));
    ImGui::SetNextItemWidth(COMBO_WIDTH);
    // The toolkit's regular popup height counts rows of text height; the taller rows need more.
    if (ImGui::BeginCombo(COMBO_ID, name.c_str(), ImGuiComboFlags_HeightLarge)) {
        shape_menu(band, edits);
        ImGui::EndCombo();
    }
    row.finish();
}

void shape_menu(const BandParams& band, ParamEdits& edits) {
    for (int32_t i = 0; i < static_cast<int32_t>(ICON_LINES.size()); ++i)
        shape_menu_entry(i, band, edits);
}

void shape_menu_entry(int32_t shape, const BandParams& band, ParamEdits& edits) {
    ImGui::PushID(shape);
    const std::string name(shape_variant_name(shape));
    const ImVec2 label = selectable_size(name.c_str());
    // A row of the popup's width and of the height of an interactive widget, so that the list
    // is spaced like the combo box that opens it. At least as wide as its items, which the popup
    // is sized to.
    const float needed = ICON_WIDTH + ImGui::GetStyle().ItemSpacing.x + label.x;
    Row row = Row::from_cursor(Row::Direction::LeftToRight, ImGui::GetFrameHeight(),
                               std::max(ImGui::GetContentRegionAvail().x, needed));
    row.next(ImVec2(ICON_WIDTH, ICON_HEIGHT));
    draw_shape_icon(shape, MENU_ICON_COLOUR);
    row.next(label);
    // The label's highlight and its clicks reach across the popup's width.
    if (ImGui::Selectable(name.c_str(), shape == shown_shape(band)))
        edits.set_index(band.shape, shape);
    row.finish();
    ImGui::PopID();
}

} // namespace pv
