// The shape selector on the band card: the icon and name of the band's shape, the popup with
// all seven, and the edit a row sends.
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace pv::test {
namespace {

constexpr ImU32 BLUE = IM_COL32(56, 189, 248, 255);
constexpr ImU32 MENU_ICON = IM_COL32(200, 206, 218, 255);

const std::array<const char*, 7> NAMES = {"Bell",    "LowShelf", "HighShelf", "LowCut",
                                          "HighCut", "Notch",    "BandPass"};
// The icons' points relative to their 18 x 12 rectangle.
const std::array<std::vector<ImVec2>, 7> ICONS = {{
    {{1, 7.5f}, {5, 7}, {9, 2}, {13, 7}, {17, 7.5f}},
    {{1, 3}, {6.5f, 3}, {11.5f, 9}, {17, 9}},
    {{1, 9}, {6.5f, 9}, {11.5f, 3}, {17, 3}},
    {{1, 10}, {7, 3.5f}, {10, 3}, {17, 3}},
    {{1, 3}, {8, 3}, {11, 3.5f}, {17, 10}},
    {{1, 3.5f}, {6, 3.5f}, {9, 10}, {12, 3.5f}, {17, 3.5f}},
    {{1, 10}, {6, 9}, {9, 2}, {12, 9}, {17, 10}},
}};

// Points moved so that their bounding box starts at (0, 0): drawn and specified icons compare
// without knowing where the row put the rectangle.
std::vector<ImVec2> from_corner(std::vector<ImVec2> points) {
    float x = FLT_MAX, y = FLT_MAX;
    for (ImVec2 p : points) {
        x = std::min(x, p.x);
        y = std::min(y, p.y);
    }
    for (ImVec2& p : points)
        p = ImVec2(p.x - x, p.y - y);
    return points;
}

void expect_points(const std::vector<ImVec2>& got, const std::vector<ImVec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << i;
    }
}

// The row of a shape in the popup, where its name is drawn.
ImRect popup_row(HeadlessEditor& h, const char* name) {
    const std::vector<DrawnText> found = find_drawn_text(h, name, nullptr, SHAPE_POPUP);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? ImRect() : found[0].rect;
}

void open_popup(HeadlessEditor& h, const char* shown) {
    h.click_at(text_centre(h, shown, CARD));
    h.run_frames(1);
}

TEST(ShapeSelector, ShowsTheShapesIconInTheBandColourAndListsAllSevenWithTheCurrentSelected) {
    HeadlessEditor h;
    h.params->bands[3].shape.set_index(2);
    h.params->bands[3].mode.set_index(2); // Side: blue
    h.open_card(3);
    EXPECT_FALSE(find_drawn_text(h, "HighShelf", nullptr, CARD).empty());
    expect_points(from_corner(stroke_points(h, CARD, BLUE)), from_corner(ICONS[2]));

    open_popup(h, "HighShelf");
    // Seven rows in index order, each with its icon in the popup's grey.
    float last_y = -FLT_MAX;
    for (const char* name : NAMES) {
        const float y = popup_row(h, name).GetCenter().y;
        EXPECT_GT(y, last_y) << name;
        last_y = y;
    }
    const std::vector<ImVec2> icons = stroke_points(h, SHAPE_POPUP, MENU_ICON);
    std::size_t at = 0;
    for (std::size_t i = 0; i < ICONS.size(); ++i) {
        SCOPED_TRACE(NAMES[i]);
        ASSERT_LE(at + ICONS[i].size(), icons.size());
        const std::vector<ImVec2> drawn(icons.begin() + static_cast<std::ptrdiff_t>(at),
                                        icons.begin() +
                                            static_cast<std::ptrdiff_t>(at + ICONS[i].size()));
        expect_points(from_corner(drawn), from_corner(ICONS[i]));
        // Each icon sits on its row, beside the name.
        const ImRect row = popup_row(h, NAMES[i]);
        EXPECT_LT(drawn.back().x, row.Min.x);
        EXPECT_GT(drawn[0].y, row.Min.y - 6.f);
        EXPECT_LT(drawn[0].y, row.Max.y + 6.f);
        at += ICONS[i].size();
    }
    EXPECT_EQ(at, icons.size());

    // Only the third row carries the selected look.
    const std::vector<ImVec2> selected =
        positions_of(vertices(h, SHAPE_POPUP), style_colour(h, ImGuiCol_Header));
    ASSERT_FALSE(selected.empty());
    const auto [lo, hi] = std::minmax_element(selected.begin(), selected.end(),
                                              [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        const float y = popup_row(h, NAMES[i]).GetCenter().y;
        EXPECT_EQ(y > lo->y && y < hi->y, i == 2) << NAMES[i];
    }
    EXPECT_TRUE(h.edits.edits.empty());
}

TEST(ShapeSelector, PopupRowsAreAsHighAsAnInteractiveWidget) {
    HeadlessEditor h;
    h.open_card(0);
    open_popup(h, "Bell");
    // One row of the frame height per shape, the item spacing between rows, the name and the
    // icon centred on the row.
    float frame_height = 0.f;
    float spacing = 0.f;
    h.session.with_current([&] {
        frame_height = ImGui::GetFrameHeight();
        spacing = ImGui::GetStyle().ItemSpacing.y;
    });
    const std::vector<ImVec2> icons = stroke_points(h, SHAPE_POPUP, MENU_ICON);
    ASSERT_EQ(icons.size(), 31u);
    const float first = popup_row(h, NAMES[0]).GetCenter().y;
    float last = first;
    for (std::size_t i = 1; i < NAMES.size(); ++i) {
        // The layout starts each row on a whole point.
        const float y = popup_row(h, NAMES[i]).GetCenter().y;
        EXPECT_NEAR(y - last, frame_height + spacing, 1.5f) << NAMES[i];
        last = y;
    }
    // The Bell icon's rectangle (its top at 2 above its peak, 12 high) is centred on the row.
    EXPECT_NEAR(icons[2].y - 2.f + 6.f, first, 1.f);
}

TEST(ShapeSelector, TheCutIconsAreMirrorImages) {
    HeadlessEditor h;
    h.open_card(0);
    open_popup(h, "Bell");
    const std::vector<ImVec2> icons = stroke_points(h, SHAPE_POPUP, MENU_ICON);
    ASSERT_EQ(icons.size(), 31u);
    // Bell, LowShelf and HighShelf come first: 5 + 4 + 4 points.
    const std::vector<ImVec2> low_cut = from_corner({icons.begin() + 13, icons.begin() + 17});
    const std::vector<ImVec2> high_cut = from_corner({icons.begin() + 17, icons.begin() + 21});
    // LowCut rises from the bottom left to the top right; HighCut falls the other way.
    EXPECT_NEAR(low_cut.front().y, 7.f, 1e-3);
    EXPECT_NEAR(low_cut.back().x, 16.f, 1e-3);
    EXPECT_NEAR(low_cut.back().y, 0.f, 1e-3);
    std::vector<ImVec2> mirrored;
    for (auto p = low_cut.rbegin(); p != low_cut.rend(); ++p)
        mirrored.emplace_back(16.f - p->x, p->y);
    expect_points(high_cut, mirrored);
}

TEST(ShapeSelector, ARowSendsItsShapeAlsoWhenItIsTheShapeSetAndRecordsNoUndo) {
    HeadlessEditor h;
    h.params->bands[3].shape.set_index(2);
    h.open_card(3);
    open_popup(h, "HighShelf");
    h.click_at(popup_row(h, "Notch").GetCenter());
    expect_edits(complete_edits(*h.params, h.edits.edits), {{"shape_4", 5.0 / 6.0}});
    h.run_frames(1);
    EXPECT_TRUE(find_drawn_text(h, "Bell", nullptr, SHAPE_POPUP).empty()); // the popup closed

    const std::size_t seen = h.edits.edits.size();
    h.run_frames(1);
    open_popup(h, "Notch");
    h.click_at(popup_row(h, "Notch").GetCenter());
    expect_edits(complete_edits(*h.params, h.edits.edits, seen), {{"shape_4", 5.0 / 6.0}});
    EXPECT_TRUE(h.state().undo_stack.empty());
}

TEST(ShapeSelector, OnePopupServesEveryBandSoAnOpenOneEditsTheBandNowShown) {
    HeadlessEditor h;
    h.params->bands[1].en.set_normalized(1.f);
    h.open_card(3);
    open_popup(h, "Bell");
    h.state().selected_band = 1;
    h.run_frames(2);
    h.click_at(popup_row(h, "BandPass").GetCenter());
    expect_edits(complete_edits(*h.params, h.edits.edits), {{"shape_2", 1.0}});
}

} // namespace
} // namespace pv::test
