// "clap.gui" and the host run loop, through the wrapper around a binding with an empty editor,
// in a window of the test's own private X server.

#include "tests/clap/fake_binding.h"
#include "tests/platform/support/wait_until.h"
#include "tests/platform/support/x11_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace pv::clap;
using namespace pv::clap::test;
using pv::test::X11Parent;
using pv::test::xvfb;

// ASSERT macros return void and cannot be used in a function that returns a reference, so this
// records the failure and aborts rather than dereference null.
const clap_plugin_gui& gui_of(const Wrapped& w) {
    const auto* gui = w.ext<clap_plugin_gui>(CLAP_EXT_GUI);
    if (gui == nullptr) {
        ADD_FAILURE() << "no clap.gui";
        std::abort();
    }
    return *gui;
}

// The timer and descriptor extensions go with the editor: the same constructor flag decides all
// three.
TEST(ClapGui, OfferedOnlyWithAnEditor) {
    Wrapped without;
    EXPECT_EQ(without.ext<void>(CLAP_EXT_GUI), nullptr);
    EXPECT_EQ(without.ext<void>(CLAP_EXT_TIMER_SUPPORT), nullptr);
    EXPECT_EQ(without.ext<void>(CLAP_EXT_POSIX_FD_SUPPORT), nullptr);
    Wrapped with(true);
    EXPECT_NE(with.ext<void>(CLAP_EXT_GUI), nullptr);
    EXPECT_NE(with.ext<void>(CLAP_EXT_TIMER_SUPPORT), nullptr);
    EXPECT_NE(with.ext<void>(CLAP_EXT_POSIX_FD_SUPPORT), nullptr);
}

TEST(ClapGui, AnswersWithoutAWindow) {
    Wrapped w(true);
    const clap_plugin_gui& gui = gui_of(w);
    const clap_plugin* p = w.plugin;
    // Only an embedded X11 window is accepted. The null row checks that a host passing no name
    // gets a plain refusal.
    struct Api {
        const char* api;
        bool floating;
        bool supported;
    };
    const Api apis[] = {{"x11", false, true},
                        {"x11", true, false},
                        {"win32", false, false},
                        {"wayland", false, false},
                        {nullptr, false, false}};
    for (const Api& a : apis) {
        EXPECT_EQ(gui.is_api_supported(p, a.api, a.floating), a.supported)
            << (a.api ? a.api : "null") << a.floating;
        // Creating must agree with the support query for the same arguments.
        EXPECT_EQ(gui.create(p, a.api, a.floating), a.supported);
    }
    const char* api = nullptr;
    // Starts as true so that the false expected below proves the call wrote it.
    bool floating = true;
    ASSERT_TRUE(gui.get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);

    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui.get_size(p, &width, &height));
    EXPECT_EQ(width, 900u);
    EXPECT_EQ(height, 500u);
    // Sizes at this interface include the scale: 900 x 500 at scale 2 is 1800 x 1000.
    EXPECT_TRUE(gui.set_scale(p, 2.0));
    ASSERT_TRUE(gui.get_size(p, &width, &height));
    EXPECT_EQ(width, 1800u);
    EXPECT_EQ(height, 1000u);
    EXPECT_TRUE(gui.set_size(p, 1800, 1000));
    // The size is fixed from the host's side: the current scaled size is accepted, and the
    // unscaled 900 x 500 is refused.
    EXPECT_FALSE(gui.set_size(p, 900, 500));

    clap_gui_resize_hints hints{};
    // Real storage for every output, so the refusals below are about resizing and not about null
    // arguments.
    uint32_t w2 = 1000, h2 = 700;
    EXPECT_FALSE(gui.can_resize(p));
    EXPECT_FALSE(gui.get_resize_hints(p, &hints));
    EXPECT_FALSE(gui.adjust_size(p, &w2, &h2));
    EXPECT_FALSE(gui.show(p));
    EXPECT_FALSE(gui.hide(p));
    EXPECT_FALSE(gui.set_transient(p, nullptr));
    // One null output is enough for a refusal, even with the other one valid.
    EXPECT_FALSE(gui.get_size(p, nullptr, &height));
    EXPECT_FALSE(gui.set_parent(p, nullptr));
    clap_window win32{};
    win32.api = "win32";
    EXPECT_FALSE(gui.set_parent(p, &win32));
    gui.suggest_title(p, "title");
}

// The window's frames run on the host's timers, or on a thread of the editor's own for a host
// without timer support; either way the editor's own size requests reach the host, and closing
// leaves nothing registered and a new window can be opened.
TEST(ClapGui, WindowOnTheHostsRunLoopOrOurOwn) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(1200, 800);
    ASSERT_TRUE(parent.ok());
    for (const bool host_timers : {true, false}) {
        SCOPED_TRACE(host_timers ? "host timers" : "no timer support");
        Wrapped w(true, host_timers);
        const clap_plugin_gui& gui = gui_of(w);
        const clap_plugin* p = w.plugin;
        pv::gui::EditorHost& editor = *w.binding->editor_host;
        // The editor asks for its next frame at once, so every turn of the host's loop runs one;
        // the frames of our own thread are waited for.
        const auto frames_run = [&](uint64_t n) {
            const uint64_t until = editor.frame_count() + n;
            if (host_timers) {
                for (uint64_t i = 0; i < n; ++i) {
                    w.host.run_loop_once(p);
                }
            }
            return pv::test::wait_until([&] { return editor.frame_count() >= until; });
        };

        ASSERT_TRUE(gui.create(p, "x11", false));
        clap_window window{};
        window.api = "x11";
        window.x11 = parent.window();
        ASSERT_TRUE(gui.set_parent(p, &window)) << editor.last_error();
        EXPECT_TRUE(editor.is_open());
        EXPECT_EQ(w.host.timers().empty(), !host_timers);
        EXPECT_EQ(w.host.fds().empty(), !host_timers);
        EXPECT_FALSE(gui.create(p, "x11", false)); // one window at a time
        EXPECT_FALSE(gui.set_scale(p, 2.0));
        EXPECT_TRUE(frames_run(4));

        w.binding->window_state->set_requested_size(pv::WindowSize{1000, 600});
        EXPECT_TRUE(frames_run(2)); // the request is taken after a frame
        const auto resizes = w.host.resize_requests();
        ASSERT_FALSE(resizes.empty());
        EXPECT_EQ(resizes.back(), (std::pair<uint32_t, uint32_t>{1000, 600}));

        gui.destroy(p);
        EXPECT_FALSE(editor.is_open());
        EXPECT_TRUE(w.host.timers().empty());
        EXPECT_TRUE(w.host.fds().empty());
        ASSERT_TRUE(gui.create(p, "x11", false));
        ASSERT_TRUE(gui.set_parent(p, &window));
        // Destroying the instance with the window open closes it first.
    }
}

} // namespace
