// The built library's editor used with real X pointer events, through its CLAP entry and the CLAP
// host tool, on a private X server: what the user clicks reaches the host, and the window shows
// it. The screenshots stay in the test's build folder.

#include "tests/clap/editor_window.h"
#include "tests/platform/support/x11_fixture.h"
#include "tools/clap_host/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace pv::clap;
using pv::clap_host::Host;
using pv::clap_host::InputEvents;
using pv::clap_host::Instance;
using pv::clap_host::Library;
using pv::clap_host::OutputEvents;
using pv::test::artefact_path;
using pv::test::Image;
using pv::test::Rgb;
using pv::test::X11Parent;
using pv::test::xvfb;

// The host's loop for `ms` milliseconds: timers and the X connection's descriptor, every 5 ms.
void pump(Host& host, const clap_plugin* p, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        host.run_loop_once(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void click(const X11Parent& parent, Host& host, const clap_plugin* p, unsigned long window, int x,
           int y) {
    parent.send_motion(window, x, y);
    pump(host, p, 60);
    parent.send_button(window, x, y, 1, true);
    pump(host, p, 60);
    parent.send_button(window, x, y, 1, false);
    pump(host, p, 100);
}

TEST(ClapEditorClicks, BypassReachesTheHostAsAnEditAndResonanceShowsTheSidePanel) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(1000, 600);
    ASSERT_TRUE(parent.ok());
    std::string error;
    auto library = Library::open(PV_PLUGIN_LIBRARY, error);
    ASSERT_TRUE(library) << error;
    Host host;
    Instance instance(*library, host, PV_CLAP_ID);
    ASSERT_TRUE(instance.valid());
    const clap_plugin* p = instance.plugin();
    const auto* gui = instance.extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(p, "x11", false));
    clap_window window{};
    window.api = "x11";
    window.x11 = parent.window();
    ASSERT_TRUE(gui->set_parent(p, &window));
    pump(host, p, 150);
    const unsigned long editor = pv::test::editor_child_of(parent.window());
    ASSERT_NE(editor, 0u);

    Image img = parent.screenshot();
    ASSERT_TRUE(img.write_png(artefact_path("clap_editor_bars.png")));
    EXPECT_EQ(img.at(450, 8), (Rgb{20, 22, 27}));   // the top bar
    EXPECT_EQ(img.at(450, 496), (Rgb{16, 18, 22})); // the bottom bar

    const uint32_t bypass = pv::clap_host::string_id_hash("bypass");
    ASSERT_EQ(pv::clap_host::param_value(instance, bypass), 0.0);
    const int flushes = host.flush_requests.load();
    // The bypass toggle ends at the bar's right end, 12 points in from the window's edge.
    click(parent, host, p, editor, 900 - 12 - 12, 18);
    EXPECT_GT(host.flush_requests.load(), flushes); // not processing: the host is asked to flush
    InputEvents in;
    OutputEvents out;
    instance.params()->flush(p, in.clap(), out.clap());
    std::vector<OutputEvents::Event> edits;
    for (const OutputEvents::Event& e : out.events())
        if (e.param_id == bypass)
            edits.push_back(e);
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(edits[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(edits[1].value, 1.0);
    EXPECT_EQ(edits[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(out.events().size(), 3u);
    EXPECT_EQ(pv::clap_host::param_value(instance, bypass), 1.0);

    EXPECT_NE(parent.screenshot().at(800, 250), (Rgb{18, 20, 26}));
    click(parent, host, p, editor, static_cast<int>(pv::test::view_label_centre("Resonance")), 18);
    img = parent.screenshot();
    ASSERT_TRUE(img.write_png(artefact_path("clap_editor_resonance_panel.png")));
    EXPECT_EQ(img.at(800, 250), (Rgb{18, 20, 26})); // the side panel's fill
    EXPECT_EQ(img.at(685, 250), (Rgb{60, 60, 60})); // its edge, 215 from the right
    // A view switch is no parameter edit.
    OutputEvents none;
    instance.params()->flush(p, in.clap(), none.clap());
    EXPECT_TRUE(none.events().empty());

    // The preset box, left of Undo, opens its list over the graph in the window's fill.
    click(parent, host, p, editor, 560, 18);
    img = parent.screenshot();
    ASSERT_TRUE(img.write_png(artefact_path("clap_editor_presets_open.png")));
    int filled = 0, total = 0;
    for (int y = 40; y < 120; ++y)
        for (int x = 500; x < 600; ++x, ++total)
            filled += img.at(x, y) == Rgb{16, 18, 22};
    EXPECT_GT(filled, total / 2);
    gui->destroy(p);
}

} // namespace
