// The built library's editor embedding through the CLAP host tool, on a private X server.

#include "tests/clap/framed_state.h"
#include "tests/platform/support/x11_fixture.h"
#include "tools/clap_host/host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pv::clap;
using pv::clap_host::Host;
using pv::clap_host::Instance;
using pv::clap_host::Library;
using pv::clap_host::MemoryIStream;
using pv::test::framed;
using pv::test::X11Parent;
using pv::test::xvfb;

TEST(ClapHostGui, SizesScaleAndTheResizeRequestOfALoad) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    // Large enough to hold the 2400 x 1400 editor that the load below asks for.
    X11Parent parent(2600, 1600);
    ASSERT_TRUE(parent.ok());
    std::string error;
    // Library, host and instance are declared in this order so that they are destroyed in reverse:
    // the instance goes first, while the library's code and the host's record still exist.
    auto library = Library::open(PV_PLUGIN_LIBRARY, error);
    ASSERT_TRUE(library) << error;
    Host host;
    Instance instance(*library, host, PV_CLAP_ID);
    ASSERT_TRUE(instance.valid());
    const auto* gui = instance.extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    const clap_plugin* p = instance.plugin();

    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(p, &width, &height));
    EXPECT_EQ(width, 900u);
    EXPECT_EQ(height, 500u);
    EXPECT_FALSE(gui->create(p, "win32", false));
    EXPECT_FALSE(gui->create(p, "x11", true));
    // The scale has to be set before the window opens; the same call is refused further down.
    ASSERT_TRUE(gui->set_scale(p, 2.0));
    ASSERT_TRUE(gui->get_size(p, &width, &height));
    EXPECT_EQ(width, 1800u);
    EXPECT_EQ(height, 1000u);

    ASSERT_TRUE(gui->create(p, "x11", false));
    clap_window window{};
    window.api = "x11";
    window.x11 = parent.window();
    ASSERT_TRUE(gui->set_parent(p, &window));
    EXPECT_FALSE(gui->set_scale(p, 1.0));
    EXPECT_FALSE(gui->create(p, "x11", false));
    for (int i = 0; i < 3; ++i) {
        host.run_loop_once(p);
    }

    // The editor state is JSON held as a string inside JSON, hence the escaped quotes. Its size is
    // unscaled: 1200 x 700 at scale 2 becomes 2400 x 1400.
    const std::string doc = R"({"params":{},"fields":{"editor-state":"{\"size\":[1200,700]}"}})";
    MemoryIStream in = framed(doc);
    ASSERT_TRUE(instance.state()->load(p, in.clap()));
    const auto resizes = host.resize_requests();
    // Exactly one, so the loop rounds before the load asked for nothing.
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0], (std::pair<uint32_t, uint32_t>{2400, 1400}));
    // The new size is already reported before the host answers the request with set_size.
    ASSERT_TRUE(gui->get_size(p, &width, &height));
    EXPECT_EQ(width, 2400u);
    EXPECT_TRUE(gui->set_size(p, 2400, 1400));

    gui->destroy(p);
    EXPECT_TRUE(host.timers().empty());
    // Closed: a load asks for no resize.
    MemoryIStream again = framed(doc);
    ASSERT_TRUE(instance.state()->load(p, again.clap()));
    // The host's list keeps earlier requests, so a count still at 1 means the second load added
    // none.
    EXPECT_EQ(host.resize_requests().size(), 1u);
}

} // namespace
