// The built library's editor used with real X pointer events, through its CLAP entry and the CLAP
// host tool, on a private X server: what the user clicks reaches the host, and the window shows
// it. The screenshots stay in the test's build folder.

#include "tests/clap/editor_window.h"
#include "tests/platform/support/x11_fixture.h"
#include "tools/clap_host/host.h"

#include <gtest/gtest.h>

namespace {

using namespace pv::clap;
using pv::clap_host::OutputEvents;
using pv::test::Image;
using pv::test::Rgb;
using pv::test::xvfb;

TEST(ClapEditorClicks, BypassReachesTheHostAsAnEditAndResonanceShowsTheSidePanel) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    pv::test::EditorWindowRig rig;
    ASSERT_TRUE(rig.open());
    rig.frames(4);

    Image img = rig.screenshot("clap_editor_bars.png");
    EXPECT_EQ(img.at(450, 8), (Rgb{20, 22, 27}));   // the top bar
    EXPECT_EQ(img.at(450, 496), (Rgb{16, 18, 22})); // the bottom bar

    const uint32_t bypass = pv::clap_host::string_id_hash("bypass");
    ASSERT_EQ(pv::clap_host::param_value(rig.instance(), bypass), 0.0);
    const int flushes = rig.host().flush_requests.load();
    // The bypass toggle ends at the bar's right end, 12 points in from the window's edge.
    rig.click(900 - 12 - 12, 18);
    // Not processing: the host is asked to flush.
    EXPECT_GT(rig.host().flush_requests.load(), flushes);
    const std::vector<OutputEvents::Event> events = rig.received();
    std::vector<OutputEvents::Event> edits;
    for (const OutputEvents::Event& e : events)
        if (e.param_id == bypass)
            edits.push_back(e);
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(edits[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(edits[1].value, 1.0);
    EXPECT_EQ(edits[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(pv::clap_host::param_value(rig.instance(), bypass), 1.0);

    EXPECT_NE(rig.screenshot("clap_editor_bypassed.png").at(800, 250), (Rgb{18, 20, 26}));
    rig.click(static_cast<int>(pv::test::view_label_centre("Resonance")), 18);
    img = rig.screenshot("clap_editor_resonance_panel.png");
    EXPECT_EQ(img.at(800, 250), (Rgb{18, 20, 26})); // the side panel's fill
    EXPECT_EQ(img.at(685, 250), (Rgb{60, 60, 60})); // its edge, 215 from the right
    // A view switch is no parameter edit.
    EXPECT_TRUE(rig.received().empty());

    // The preset box, left of Undo, opens its list over the graph in the window's fill.
    rig.click(560, 18);
    img = rig.screenshot("clap_editor_presets_open.png");
    int filled = 0, total = 0;
    for (int y = 40; y < 120; ++y)
        for (int x = 500; x < 600; ++x, ++total)
            filled += img.at(x, y) == Rgb{16, 18, 22};
    EXPECT_GT(filled, total / 2);
}

} // namespace
