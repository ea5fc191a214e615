// The editor's view: its answers, opening in a host window under Xvfb with the host's run loop
// or without one, and the resize request of a state load on the GUI thread or off it.

#if PV_HAVE_X11_TESTS

#include <thread>

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "tests/platform/support/x11_fixture.h"
#include "tests/vst3/fixture.h"

namespace pv::vst3_test {
namespace {

using namespace Steinberg;

std::pair<int32, int32> view_size(IPlugView& view) {
    ViewRect r;
    EXPECT_EQ(view.getSize(&r), kResultOk);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    return {r.getWidth(), r.getHeight()};
}

void* as_parent(const test::X11Parent& parent) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(parent.window()));
}

TEST_F(Vst3Test, ViewAnswersBeforeItIsAttached) {
    IPtr<IPlugView> view = owned(plugin->controller->createView("editor"));
    ASSERT_TRUE(view);
    IPtr<IPlugView> other = owned(plugin->controller->createView("any other name"));
    EXPECT_TRUE(other);
    other = nullptr;

    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    EXPECT_EQ(view_size(*view), std::make_pair(900, 500));
    FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(view_size(*view), std::make_pair(1800, 1000));
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect empty(0, 0, 0, 0);
    ViewRect some(0, 0, 300, 200);
    EXPECT_EQ(view->checkSizeConstraint(&empty), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&some), kResultOk);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->onWheel(1.0f), kNotImplemented);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kNotImplemented);
    EXPECT_EQ(view->onKeyUp(u'a', 0, 0), kNotImplemented);
    EXPECT_EQ(view->onFocus(1), kNotImplemented);
    ViewRect r(0, 0, 10, 10);
    EXPECT_EQ(view->onSize(&r), kResultOk); // before attached: any order is safe
    EXPECT_EQ(view->removed(), kResultOk);  // never attached
}

TEST_F(Vst3Test, ViewOpensOnTheHostsRunLoopAndFollowsAStateLoad) {
    ASSERT_TRUE(test::xvfb().ok()) << test::xvfb().error();
    test::X11Parent parent(2600, 1600);
    ASSERT_TRUE(parent.ok());
    vst3_host::HostFrame frame;
    IPtr<IPlugView> view = owned(plugin->controller->createView("editor"));
    ASSERT_TRUE(view);
    FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
    ASSERT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);

    EXPECT_EQ(view->attached(as_parent(parent), kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    ASSERT_EQ(view->attached(as_parent(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_FALSE(frame.timers.empty()); // frames run on the host's loop
    for (int i = 0; i < 5; ++i) {
        frame.pump();
    }
    EXPECT_EQ(scale->setContentScaleFactor(1.0f), kResultFalse); // refused while open
    EXPECT_EQ(view->attached(as_parent(parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
    // A second view that the host makes and drops leaves the open window alone.
    owned(plugin->controller->createView("editor"));
    EXPECT_FALSE(frame.timers.empty());
    EXPECT_EQ(scale->setContentScaleFactor(1.0f), kResultFalse);

    // A load on the GUI thread asks the frame at once for the loaded size times the scale.
    std::string doc = [&] {
        vst3_host::MemoryStream out;
        plugin->component->getState(&out);
        return out.bytes();
    }();
    const std::string from = R"([900,500])";
    doc.replace(doc.find(from), from.size(), "[1200,700]");
    vst3_host::MemoryStream in(doc);
    frame.resizes.clear();
    ASSERT_EQ(plugin->component->setState(&in), kResultOk);
    ASSERT_FALSE(frame.resizes.empty());
    EXPECT_EQ(frame.resizes.back(), std::make_pair(2400, 1400));
    EXPECT_EQ(view_size(*view), std::make_pair(2400, 1400));

    // A load on another thread leaves the frame alone there; the next turn of the host's loop
    // asks it, on the GUI thread, for the size of that load.
    const std::string larger = R"([1200,700])";
    doc.replace(doc.find(larger), larger.size(), "[1000,640]");
    frame.resizes.clear();
    tresult loaded = kResultFalse;
    std::thread([&] {
        vst3_host::MemoryStream off_thread(doc);
        loaded = plugin->component->setState(&off_thread);
    }).join();
    ASSERT_EQ(loaded, kResultOk);
    EXPECT_TRUE(frame.resizes.empty());
    frame.pump();
    frame.pump();
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes.back(), std::make_pair(2000, 1280));
    EXPECT_EQ(view_size(*view), std::make_pair(2000, 1280));

    // Removed: every registration with the host's loop is gone; attaching again works.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.fds.empty());
    ASSERT_EQ(view->attached(as_parent(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.pump();
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
}

TEST_F(Vst3Test, ViewRunsItsOwnFramesWithoutAHostLoopAndOutlivesTheController) {
    ASSERT_TRUE(test::xvfb().ok()) << test::xvfb().error();
    test::X11Parent parent(1000, 600);
    vst3_host::HostFrame frame;
    frame.offer_run_loop = false;
    IPtr<IPlugView> view = owned(plugin->controller->createView("editor"));
    ASSERT_TRUE(view);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(as_parent(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    // The host lets go of the instance first; the view keeps what it draws alive.
    plugin.reset();
    EXPECT_EQ(view->removed(), kResultOk);
    view = nullptr;
}

} // namespace
} // namespace pv::vst3_test

#endif
