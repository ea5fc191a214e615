// The window shell on a real X server: a child window of our own parent, ImGui frames rendered
// with OpenGL, read back from the server.
#include "framework/platform/fonts.h"
#include "framework/platform/gl_window.h"
#include "tests/platform/support/x11_fixture.h"

#include <imgui.h>
#include <poll.h>

namespace pv::test {
namespace {

using platform::GlWindow;

// Fills the viewport with one colour and a second colour in a known rectangle, plus a line of
// text, so that position, colour and fonts are all visible in the read-back.
void draw_test_pattern(platform::UiContext& ui) {
    ui.request_repaint_after(std::chrono::milliseconds(25));
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    bg->AddRectFilled(ImVec2(0, 0), size, IM_COL32(20, 22, 27, 255));
    bg->AddRectFilled(ImVec2(100, 50), ImVec2(200, 100), IM_COL32(200, 40, 10, 255));
    ImFont* mono = platform::editor_font(platform::FontStyle::Monospace, 17.f);
    bg->AddText(mono, 17.f, ImVec2(10, 150), IM_COL32(255, 255, 255, 255),
                "Palvorin EQ 0123 \xC3\x97");
}

int bright_pixels(const Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (img.at(x, y).r > 128)
                ++n;
    return n;
}

TEST(GlWindow, RendersIntoTheParentAtEachScale) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    for (float scale : {1.f, 2.f}) {
        SCOPED_TRACE(scale);
        X11Parent parent(1000, 700);
        ASSERT_TRUE(parent.ok());
        std::string error;
        auto window = GlWindow::open({parent.window(), 400, 250, scale}, &error);
        ASSERT_NE(window, nullptr) << error;
        int w = 0, h = 0;
        ASSERT_TRUE(parent.window_size(window->window_id(), &w, &h));
        EXPECT_EQ(w, static_cast<int>(400 * scale));
        EXPECT_EQ(h, static_cast<int>(250 * scale));

        window->frame(draw_test_pattern);
        const Image img = parent.screenshot();
        img.write_png(artefact_path("gl_window_scale" + std::to_string(int(scale)) + ".png"));
        const auto s = [&](float v) { return static_cast<int>(v * scale); };
        EXPECT_EQ(img.at(s(20), s(20)), (Rgb{20, 22, 27}));
        EXPECT_EQ(img.at(s(150), s(75)), (Rgb{200, 40, 10}));
        EXPECT_EQ(img.at(s(99) - 1, s(75)), (Rgb{20, 22, 27}));
        // Outside the child the parent's own background shows.
        EXPECT_EQ(img.at(s(400) + 5, s(100)), (Rgb{255, 0, 255}));
        // The text rendered: bright glyph pixels in its line, none in the band below it.
        EXPECT_GT(bright_pixels(img, s(10), s(150), s(230), s(170)), 50 * scale * scale);
        EXPECT_EQ(bright_pixels(img, s(10), s(175), s(230), s(195)), 0);
    }
}

TEST(GlWindow, RunsFramesForInputAndWhenTheRepaintIsDue) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(500, 300);
    auto window = GlWindow::open({parent.window(), 300, 200, 1.f});
    ASSERT_NE(window, nullptr);
    int frames = 0;
    std::chrono::milliseconds delay{0};
    auto body = [&](platform::UiContext& ui) {
        ++frames;
        ui.request_repaint_after(delay);
    };
    // The first pump always draws (the window was just mapped).
    EXPECT_TRUE(window->pump(body));
    // Nothing due far ahead, no input: no frame.
    delay = std::chrono::milliseconds(10000);
    window->frame(body);
    EXPECT_FALSE(window->pump(body));
    // Input brings a frame at once.
    platform::InputEvent move;
    move.x = 10;
    move.y = 10;
    window->input().push(move);
    // Queued input counts like input read from the connection.
    window->frame(body);
    const int before = frames;
    delay = std::chrono::milliseconds(0);
    window->frame(body);
    EXPECT_TRUE(window->pump(body));
    EXPECT_EQ(frames, before + 2);
}

// A host loop polls the X connection level-triggered: one pump must read everything that is
// waiting, or the loop calls back at once, again and again.
TEST(GlWindow, APumpDrainsTheConnection) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(500, 300);
    auto window = GlWindow::open({parent.window(), 300, 200, 1.f});
    ASSERT_NE(window, nullptr);
    const auto body = [](platform::UiContext& ui) {
        ui.request_repaint_after(std::chrono::milliseconds(10000));
    };
    window->pump(body);
    const auto readable = [&](int timeout_ms) {
        pollfd p{window->connection_fd(), POLLIN, 0};
        return poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 20; ++i)
            parent.send_motion(window->window_id(), 10 + i, 10 + round);
        ASSERT_TRUE(readable(2000));
        EXPECT_TRUE(window->pump(body)); // the input brings a frame
        EXPECT_FALSE(readable(0));
        EXPECT_FALSE(window->pump(body)); // nothing left: no frame either
    }
}

} // namespace
} // namespace pv::test
