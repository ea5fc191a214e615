// The four panels' rectangles, the style set-up and the fonts, in the headless editor.
#include "framework/gui/panels.h"
#include "framework/platform/fonts.h"
#include "src/editor/layout.h"
#include "tests/editor/headless_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace pv::test {
namespace {

// Exact equality suits the whole-number edges expected here, and the stream operator below lets a
// failed check print both rectangles as coordinates.
struct Rect {
    float x0, y0, x1, y1;
    friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", " << r.y1 << ")";
}

// The lookup needs the session's ImGui context to be current, so it runs inside with_current and
// the corners are copied out as plain numbers. An empty result means that the panel was not laid
// out, which is how the tests see that the side panel is gone.
std::optional<Rect> panel(HeadlessEditor& h, ImGuiID id) {
    std::optional<Rect> out;
    h.session.with_current([&] {
        if (auto r = gui::find_panel_rect(id))
            out = Rect{r->Min.x, r->Min.y, r->Max.x, r->Max.y};
    });
    return out;
}

TEST(Layout, PanelsTakeTheirRoomInOrderInEveryViewAndSize) {
    for (WindowSize size : {WindowSize{900, 500}, WindowSize{760, 420}, WindowSize{1200, 700}}) {
        const float w = static_cast<float>(size.width);
        const float hgt = static_cast<float>(size.height);
        SCOPED_TRACE(testing::Message() << w << " x " << hgt);
        HeadlessEditor h;
        h.params->editor_state->set_size(size);

        h.state().view_mode = ViewMode::ResonanceView;
        h.run_frames(2);
        // The bars take the full width first, 36 points at the top and 28 at the bottom. The side
        // panel then takes 215 from the right of what remains, and the graph gets the rest. At 900
        // x 500 that is (685, 36)-(900, 472) for the side panel and (0, 36)-(685, 472) for the
        // graph.
        EXPECT_EQ(panel(h, top_panel_id()), (Rect{0, 0, w, 36}));
        EXPECT_EQ(panel(h, bottom_panel_id()), (Rect{0, hgt - 28, w, hgt}));
        EXPECT_EQ(panel(h, side_panel_id()), (Rect{w - 215, 36, w, hgt - 28}));
        EXPECT_EQ(panel(h, central_panel_id()), (Rect{0, 36, w - 215, hgt - 28}));
        // A literal for the smallest size, 760 - 215 = 545, checks the result without the formula
        // used above.
        if (size.width == 760) {
            EXPECT_EQ(panel(h, central_panel_id())->x1, 545.f);
        }

        // The other two views drop the side panel in the next frame and the graph widens.
        for (ViewMode mode : {ViewMode::EqView, ViewMode::HistoryView}) {
            h.state().view_mode = mode;
            h.run_frames(1);
            EXPECT_FALSE(panel(h, side_panel_id()));
            EXPECT_EQ(panel(h, central_panel_id()), (Rect{0, 36, w, hgt - 28}));
            // Returning to the resonance view makes each mode start from a visible side panel, and
            // shows that the panel comes back at its former width.
            h.state().view_mode = ViewMode::ResonanceView;
            h.run_frames(1);
            EXPECT_EQ(panel(h, side_panel_id()), (Rect{w - 215, 36, w, hgt - 28}));
        }
    }
}

TEST(Layout, PanelFramesHaveTheirMarginsAndFills) {
    HeadlessEditor h;
    h.state().view_mode = ViewMode::ResonanceView;
    h.run_frames(2);
    struct Expect {
        ImGuiID id;
        ImVec2 padding;
        ImU32 fill;
    };
    // Each row holds a panel's id, its inner margin as x and y, and its opaque fill colour.
    const Expect expects[] = {{top_panel_id(), {12, 4}, IM_COL32(20, 22, 27, 255)},
                              {bottom_panel_id(), {12, 3}, IM_COL32(16, 18, 22, 255)},
                              {side_panel_id(), {10, 8}, IM_COL32(18, 20, 26, 255)},
                              {central_panel_id(), {0, 0}, IM_COL32(12, 13, 17, 255)}};
    h.session.with_current([&] {
        ImGuiContext* g = ImGui::GetCurrentContext();
        for (const Expect& e : expects) {
            ImGuiWindow* found = nullptr;
            // The panels are ImGui child windows, so they are found in the context's internal
            // window list by their child id.
            for (ImGuiWindow* w : g->Windows)
                if (w->ChildId == e.id)
                    found = w;
            // A failed ASSERT returns from the lambda only. That is enough to protect the pointer
            // uses below, but the remaining panels then go unchecked.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->WindowPadding.x, e.padding.x);
            EXPECT_EQ(found->WindowPadding.y, e.padding.y);
            // The panel's first draw command is its fill over the whole rectangle.
            const ImDrawList* dl = found->DrawList;
            // A filled rectangle takes four vertices, so more than 3 means that a whole one was
            // drawn. Its first vertex is the top-left corner and carries the fill colour.
            ASSERT_GT(dl->VtxBuffer.Size, 3);
            EXPECT_EQ(dl->VtxBuffer[0].col, e.fill);
            EXPECT_EQ(dl->VtxBuffer[0].pos.x, found->Pos.x);
            EXPECT_EQ(dl->VtxBuffer[0].pos.y, found->Pos.y);
        }
    });
}

TEST(Layout, TheSidePanelEdgeReactsToThePointerButKeepsTheWidth) {
    HeadlessEditor h;
    h.state().view_mode = ViewMode::ResonanceView;
    h.run_frames(2);
    // The shape is the one ImGui settled on in the latest frame, so frames must run after a
    // pointer move before this is read.
    auto cursor = [&] {
        int c = 0;
        h.session.with_current([&] { c = ImGui::GetMouseCursor(); });
        return c;
    };
    // A point well inside the graph comes first, to show that the arrow is the normal cursor and
    // the resize shape is due to the edge.
    h.move_pointer(600.f, 250.f);
    h.run_frames(2);
    EXPECT_EQ(cursor(), ImGuiMouseCursor_Arrow);
    // The side panel's left edge is at 900 - 215 = 685, so this is one point to the right of it.
    h.move_pointer(686.f, 250.f);
    h.run_frames(2);
    EXPECT_EQ(cursor(), ImGuiMouseCursor_ResizeEW);
    h.press();
    h.run_frames(1);
    // Pulled 186 points to the left with the button down, a movable edge would follow. Here the
    // cursor keeps its resize shape while the edge is held, but the rectangle checked at the end
    // still starts at 685.
    h.move_pointer(500.f, 250.f);
    h.run_frames(2);
    EXPECT_EQ(cursor(), ImGuiMouseCursor_ResizeEW);
    h.release();
    h.run_frames(2);
    EXPECT_EQ(panel(h, side_panel_id()), (Rect{685, 36, 900, 472}));
    EXPECT_TRUE(h.edits.edits.empty());
}

TEST(Style, SetupStyleKeepsTheDarkLookWithTheEditorsFill) {
    HeadlessEditor h;
    ImGuiStyle dark;
    // Filling a separate style object gives the stock dark colours for comparison without touching
    // the session's own style.
    ImGui::StyleColorsDark(&dark);
    h.session.with_current([&] {
        const ImGuiStyle& s = ImGui::GetStyle();
        const ImVec4 fill(16 / 255.f, 18 / 255.f, 22 / 255.f, 1.f);
        for (ImGuiCol c : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_ChildBg}) {
            EXPECT_EQ(s.Colors[c].x, fill.x);
            EXPECT_EQ(s.Colors[c].y, fill.y);
            EXPECT_EQ(s.Colors[c].z, fill.z);
            EXPECT_EQ(s.Colors[c].w, 1.f);
        }
        // Comparing the red channel of four colours is a spot check that the rest of the dark
        // theme was left in place.
        for (ImGuiCol c : {ImGuiCol_Text, ImGuiCol_Button, ImGuiCol_FrameBg, ImGuiCol_Header})
            EXPECT_EQ(s.Colors[c].x, dark.Colors[c].x);
    });
}

TEST(Fonts, EverySizeOfBothStylesIsInTheAtlasAtEachScale) {
    for (float scale : {1.f, 2.f}) {
        SCOPED_TRACE(scale);
        platform::ImGuiSession session(scale);
        ASSERT_TRUE(session.fonts_ok());
        session.with_current([&] {
            for (auto style : {platform::FontStyle::Proportional, platform::FontStyle::Monospace})
                for (float size : platform::FONT_SIZES) {
                    ImFont* f = platform::editor_font(style, size);
                    ASSERT_NE(f, nullptr);
                    // Rasterised at size x scale, drawn at size points.
                    EXPECT_FLOAT_EQ(f->FontSize, size * scale);
                    // The font's own scale undoes the finer rasterising: at scale 2 a 12.5 point
                    // font is built at 25 and drawn at half size, so text keeps its layout and
                    // only gains detail.
                    EXPECT_FLOAT_EQ(f->FontSize * f->Scale, size);
                    // Latin-1: the middle dot and the multiplication sign have glyphs.
                    EXPECT_NE(f->FindGlyphNoFallback(0x00B7), nullptr);
                    // The lookup without fallback returns null for a missing character; the
                    // ordinary one would hand back a substitute glyph and hide the gap.
                    EXPECT_NE(f->FindGlyphNoFallback(0x00D7), nullptr);
                    const bool mono = style == platform::FontStyle::Monospace;
                    // Narrow and wide letters tell the two faces apart: equal widths mean
                    // monospace, while in the proportional face four i's must stay below 60% of
                    // four M's. A face loaded under the wrong style fails one of the two.
                    const float i_width = f->CalcTextSizeA(size, FLT_MAX, 0, "iiii").x;
                    const float m_width = f->CalcTextSizeA(size, FLT_MAX, 0, "MMMM").x;
                    if (mono)
                        EXPECT_FLOAT_EQ(i_width, m_width);
                    else
                        EXPECT_LT(i_width, m_width * 0.6f);
                }
            // The default font is the body text.
            const ImFont* def = ImGui::GetIO().Fonts->Fonts[0];
            // ImGui uses the first font of the atlas when no default is set, so the order in which
            // the fonts are added matters.
            EXPECT_FLOAT_EQ(def->FontSize * def->Scale, platform::BODY_TEXT_SIZE);
            EXPECT_STREQ(def->GetDebugName(), "DejaVu Sans 12.5");
        });
    }
}

TEST(Input, APressAndReleaseBetweenTwoFramesStillClick) {
    platform::ImGuiSession session(1.f);
    platform::InputQueue input;
    int clicks = 0;
    auto frame = [&] {
        session.with_current([&] {
            session.frame(
                200, 100, 0.02f, input,
                [&] {
                    ImGui::SetNextWindowPos(ImVec2(0, 0));
                    ImGui::SetNextWindowSize(ImVec2(200, 100));
                    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
                    ImGui::SetCursorScreenPos(ImVec2(10, 10));
                    if (ImGui::Button("b", ImVec2(50, 30)))
                        ++clicks;
                    ImGui::End();
                },
                nullptr);
        });
    };
    // Two frames without input let the window and its button exist before the pointer arrives.
    frame();
    frame();
    platform::InputEvent move;
    // The kind is left at its default, which has to be the pointer move for the click to land on
    // the button at (10, 10)-(60, 40).
    move.x = 20;
    move.y = 20;
    input.push(move);
    platform::InputEvent b;
    b.kind = platform::InputEvent::Kind::Button;
    b.down = true;
    input.push(b);
    b.down = false;
    input.push(b);
    // This frame takes the move and the press. If it took the release as well, ImGui would find
    // the button up again and the click would be lost.
    frame();
    EXPECT_FALSE(input.empty()); // the release waits for the next frame
    frame();
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(clicks, 1);
    // Wheel steps add up within a frame; keys map through our indices.
    platform::InputEvent wheel;
    wheel.kind = platform::InputEvent::Kind::Wheel;
    wheel.steps = 1;
    input.push(wheel);
    input.push(wheel);
    platform::InputEvent key;
    key.kind = platform::InputEvent::Kind::Key;
    key.key = platform::Key::Delete;
    key.down = true;
    input.push(key);
    float wheel_seen = 0;
    bool delete_pressed = false;
    session.with_current([&] {
        session.frame(
            200, 100, 0.02f, input,
            [&] {
                // Read inside the frame, because ImGui clears the wheel value when the frame ends.
                // Two steps of 50 points make the 100 expected below.
                wheel_seen = ImGui::GetIO().MouseWheel * platform::WHEEL_POINTS_PER_STEP;
                delete_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), true);
            },
            nullptr);
    });
    EXPECT_EQ(wheel_seen, 100.f);
    EXPECT_TRUE(delete_pressed);

    // The keyboard activates the focused widget: an arrow key focuses the button, Space is its
    // click.
    key.down = false;
    // Delete goes up first, so that it is not still held while the keyboard test runs.
    input.push(key);
    frame();
    for (platform::Key k : {platform::Key::Down, platform::Key::Space})
        for (bool down : {true, false}) {
            platform::InputEvent e;
            e.kind = platform::InputEvent::Kind::Key;
            e.key = k;
            e.down = down;
            input.push(e);
        }
    // The loop above queued four key changes; five frames give the queue room to spread them out.
    for (int i = 0; i < 5; ++i)
        frame();
    // The pointer gave the first click, so Space must add exactly one more, with no repeat while
    // it is held.
    EXPECT_EQ(clicks, 2);
}

} // namespace
} // namespace pv::test
