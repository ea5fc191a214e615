// The real editor in a real child window: opened through the embedding API in a parent window of
// the test's own, read back from the X server.
#include "framework/gui/editor_host.h"
#include "src/editor/editor.h"
#include "src/editor/layout.h"
#include "src/plugin.h"
#include "tests/platform/support/wait_until.h"
#include "tests/platform/support/x11_fixture.h"

#include <thread>

namespace pv::test {
namespace {

using gui::EditorHost;

class NullEdits final : public gui::ParamEditContext {
public:
    void begin_edit(uint32_t) override { ++calls; }
    void set_normalized(uint32_t, double) override { ++calls; }
    void end_edit(uint32_t) override { ++calls; }
    int calls = 0;
};

// The host's side of the run-loop interface, pumped by the test on its own thread.
class ManualRunLoop final : public platform::RunLoop {
public:
    bool add_fd(int fd, Callback cb) override {
        fds[fd] = std::move(cb);
        return true;
    }
    void remove_fd(int fd) override { fds.erase(fd); }
    bool add_timer(uint32_t /*period_ms*/, Callback cb, TimerId* id) override {
        if (refuse_timers)
            return false;
        timers[next] = std::move(cb);
        *id = next++;
        return true;
    }
    void remove_timer(TimerId id) override { timers.erase(id); }
    // One turn: every descriptor, then every timer.
    void turn() {
        for (auto& [fd, cb] : fds)
            cb();
        for (auto& [id, cb] : timers)
            cb();
    }
    // One turn once the window's repaint deadline has passed; true when it ran a frame.
    bool turn_when_due(const EditorHost& host) {
        if (const auto due = host.repaint_deadline())
            std::this_thread::sleep_until(*due);
        const uint64_t before = host.frame_count();
        turn();
        return host.frame_count() > before;
    }
    // `n` turns, each owed a frame by its repaint deadline however slow the machine is.
    testing::AssertionResult run_frames(const EditorHost& host, int n) {
        for (int i = 0; i < n; ++i)
            if (!turn_when_due(host))
                return testing::AssertionFailure()
                       << "turn " << i + 1 << " of " << n << " after the deadline ran no frame";
        return testing::AssertionSuccess();
    }
    std::map<int, Callback> fds;
    std::map<TimerId, Callback> timers;
    TimerId next = 1;
    bool refuse_timers = false;
};

struct Instance {
    EqPlugin plugin = construct_plugin();
    std::shared_ptr<gui::EditorObject> editor = make_editor(plugin);
    EditorHost host{editor};
    NullEdits edits;
    EditorState& state() { return *editor->state_cell<EditorState>()->write(); }
};

void expect_fill(const Image& img, int x, int y, Rgb expected) {
    EXPECT_EQ(img.at(x, y), expected) << "at " << x << ", " << y;
}

TEST(EditorWindow, ShowsTheFourPanelsInTheHostWindow) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    for (float scale : {1.f, 2.f}) {
        SCOPED_TRACE(scale);
        X11Parent parent(2000, 1100);
        ManualRunLoop loop; // outlives the open window
        Instance inst;
        ASSERT_TRUE(inst.host.set_scale(scale));
        ASSERT_TRUE(inst.host.open(parent.window(), &loop, &inst.edits)) << inst.host.last_error();
        int w = 0, h = 0;
        ASSERT_TRUE(parent.window_size(inst.host.window_id(), &w, &h));
        EXPECT_EQ(w, static_cast<int>(900 * scale));
        EXPECT_EQ(h, static_cast<int>(500 * scale));
        ASSERT_TRUE(loop.run_frames(inst.host, 2));
        const auto s = [&](int v) { return static_cast<int>(static_cast<float>(v) * scale); };

        Image img = parent.screenshot();
        img.write_png(artefact_path("editor_eq_view_x" + std::to_string(int(scale)) + ".png"));
        expect_fill(img, s(450), s(18), {20, 22, 27});  // top bar
        expect_fill(img, s(450), s(486), {16, 18, 22}); // bottom bar
        expect_fill(img, s(450), s(250), {14, 16, 21}); // the graph background, full width
        expect_fill(img, s(800), s(250), {14, 16, 21});
        expect_fill(img, s(450), s(35), {60, 60, 60});       // the top bar's separator
        expect_fill(img, s(900) + 4, s(250), {255, 0, 255}); // the parent beside the editor

        inst.state().view_mode = ViewMode::ResonanceView;
        ASSERT_TRUE(loop.run_frames(inst.host, 1));
        img = parent.screenshot();
        img.write_png(
            artefact_path("editor_resonance_view_x" + std::to_string(int(scale)) + ".png"));
        expect_fill(img, s(450), s(18), {20, 22, 27});
        expect_fill(img, s(450), s(486), {16, 18, 22});
        expect_fill(img, s(300), s(250), {14, 16, 21});
        expect_fill(img, s(800), s(250), {18, 20, 26}); // side panel
        expect_fill(img, s(685), s(250), {60, 60, 60}); // its separator, at 900 - 215
        EXPECT_EQ(inst.edits.calls, 0);
    }
}

TEST(EditorWindow, ScaleAndOpenAreRefusedWhileOpenAndCloseKeepsTheEditorState) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(1000, 600);
    ManualRunLoop loop; // outlives the open window
    Instance inst;
    EXPECT_EQ(inst.host.host_size(), (WindowSize{900, 500}));
    EXPECT_TRUE(inst.host.set_scale(2.0));
    EXPECT_EQ(inst.host.host_size(), (WindowSize{1800, 1000}));
    // A factor beyond any display's would crash the font atlas when the window opens.
    for (double bad : {0.0, -1.0, std::nan(""), 1.0 / 0.0, 16.5, 1e9, 1e300})
        EXPECT_FALSE(inst.host.set_scale(bad));
    EXPECT_EQ(inst.host.scale(), 2.f);
    EXPECT_TRUE(inst.host.set_scale(1.25));
    EXPECT_EQ(inst.host.host_size(), (WindowSize{1125, 625}));
    EXPECT_TRUE(inst.host.set_scale(16.0));
    EXPECT_EQ(inst.host.host_size(), (WindowSize{14400, 8000}));
    EXPECT_TRUE(inst.host.set_scale(1.0));

    ASSERT_TRUE(inst.host.open(parent.window(), &loop, &inst.edits));
    EXPECT_TRUE(inst.plugin.params->editor_state->is_open());
    EXPECT_FALSE(inst.host.set_scale(2.0));
    EXPECT_FALSE(inst.host.open(parent.window(), &loop, &inst.edits));
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    inst.state().view_mode = ViewMode::ResonanceView;
    inst.state().selected_band = 3;
    inst.state().frozen = true;
    inst.state().frozen_spectrum.assign(1024, -40.f);
    ASSERT_TRUE(loop.run_frames(inst.host, 1));

    inst.host.close();
    EXPECT_FALSE(inst.host.is_open());
    EXPECT_FALSE(inst.plugin.params->editor_state->is_open());
    // Nothing of ours is left on the host's loop, so no frame runs while closed.
    EXPECT_TRUE(loop.fds.empty());
    EXPECT_TRUE(loop.timers.empty());
    const uint64_t frames = inst.host.frame_count();
    inst.host.run_frame();
    EXPECT_EQ(inst.host.frame_count(), frames);
    inst.host.close(); // twice is harmless

    ASSERT_TRUE(inst.host.open(parent.window(), &loop, &inst.edits));
    ASSERT_TRUE(loop.run_frames(inst.host, 1));
    EXPECT_EQ(inst.state().view_mode, ViewMode::ResonanceView);
    EXPECT_EQ(inst.state().selected_band, 3u);
    EXPECT_TRUE(inst.state().frozen);
    EXPECT_EQ(inst.state().frozen_spectrum.size(), 1024u);
    const Image img = parent.screenshot();
    expect_fill(img, 800, 250, {18, 20, 26});
}

TEST(EditorWindow, ASizeRequestGoesToTheHostAndResizesTheWindowWhenAccepted) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(2600, 1600);
    ManualRunLoop loop; // outlives the open window
    Instance inst;
    ASSERT_TRUE(inst.host.set_scale(2.0));
    std::vector<WindowSize> asked;
    bool accept = false;
    inst.host.set_resize_handler([&](uint32_t w, uint32_t h) {
        asked.push_back({w, h});
        // A host may answer by setting the size at once; the editor size is already the new one.
        EXPECT_EQ(inst.host.host_size(), (WindowSize{w, h}));
        return accept;
    });
    ASSERT_TRUE(inst.host.open(parent.window(), &loop, &inst.edits));
    ASSERT_TRUE(loop.run_frames(inst.host, 1));
    auto& ws = *inst.plugin.params->editor_state;

    // Refused: the size and the window stay.
    ws.set_requested_size(WindowSize{1000, 600});
    EXPECT_EQ(inst.host.resize_request_size(), (WindowSize{2000, 1200}));
    ASSERT_TRUE(loop.run_frames(inst.host, 1));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (WindowSize{2000, 1200}));
    EXPECT_EQ(ws.size(), (WindowSize{900, 500}));
    EXPECT_FALSE(ws.requested_size());
    EXPECT_EQ(inst.host.resize_request_size(), (WindowSize{1800, 1000}));

    // Accepted: a loaded size of 1200 x 700 (what a state load leaves) is asked for and taken.
    accept = true;
    ws.set_requested_size(WindowSize{1200, 700});
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (WindowSize{2400, 1400}));
    EXPECT_EQ(ws.size(), (WindowSize{1200, 700}));
    int w = 0, h = 0;
    ASSERT_TRUE(parent.window_size(inst.host.window_id(), &w, &h));
    EXPECT_EQ(w, 2400);
    EXPECT_EQ(h, 1400);
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    Image img = parent.screenshot();
    img.write_png(artefact_path("editor_resized_1200x700_x2.png"));
    expect_fill(img, 2300, 1300, {14, 16, 21}); // the graph reaches the new corner area
    expect_fill(img, 1200, 1390, {16, 18, 22}); // the bottom bar moved down

    // A state load sets the size itself and asks the host on its own: the window follows.
    ws.set_size(WindowSize{1000, 640});
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_TRUE(parent.window_size(inst.host.window_id(), &w, &h));
    EXPECT_EQ(w, 2000);
    EXPECT_EQ(h, 1280);
    img = parent.screenshot();
    expect_fill(img, 1000, 1270, {16, 18, 22});
    expect_fill(img, 2300, 1300, {255, 0, 255});
}

TEST(EditorWindow, DraggingTheCornerWithThePointerAsksForANewSize) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(1400, 900);
    ManualRunLoop loop; // outlives the open window
    Instance inst;
    std::vector<WindowSize> asked;
    inst.host.set_resize_handler([&](uint32_t w, uint32_t h) {
        asked.push_back({w, h});
        return true;
    });
    ASSERT_TRUE(inst.host.open(parent.window(), &loop, &inst.edits));
    ASSERT_TRUE(loop.run_frames(inst.host, 1));
    const unsigned long child = inst.host.window_id();
    // Two frames after each event: the first reads it, the second sees the toolkit's answer.
    parent.send_motion(child, 892, 492);
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    parent.send_button(child, 892, 492, 1, true);
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    parent.send_motion(child, 1000, 600);
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    parent.send_button(child, 1000, 600, 1, false);
    ASSERT_TRUE(loop.run_frames(inst.host, 2));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (WindowSize{1008, 608}));
    EXPECT_EQ(inst.plugin.params->editor_state->size(), (WindowSize{1008, 608}));
}

// A host without a loop, or with one that takes no timers, leaves the frames to a thread of
// our own; closing stops them.
TEST(EditorWindow, OurOwnThreadRunsFramesWhenTheHostLoopCannot) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(1000, 600);
    ManualRunLoop refusing;
    refusing.refuse_timers = true;
    for (ManualRunLoop* host_loop : {static_cast<ManualRunLoop*>(nullptr), &refusing}) {
        SCOPED_TRACE(host_loop ? "a host loop without timers" : "no host loop");
        Instance inst;
        ASSERT_TRUE(inst.host.open(parent.window(), host_loop, &inst.edits));
        if (host_loop) {
            EXPECT_TRUE(host_loop->fds.empty()); // nothing of ours is left with the host
        }
        EXPECT_TRUE(wait_until([&] { return inst.host.frame_count() >= 5; }));
        expect_fill(parent.screenshot(), 450, 18, {20, 22, 27});
        inst.host.close();
        const uint64_t frames = inst.host.frame_count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(inst.host.frame_count(), frames);
        // Reopened and left open: destroying the instance closes it.
        ASSERT_TRUE(inst.host.open(parent.window(), host_loop, &inst.edits));
    }
}

TEST(EditorWindow, OpenFailsCleanlyForAWindowThatDoesNotExist) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    Instance inst;
    EXPECT_FALSE(inst.host.open(0, nullptr, &inst.edits));
    EXPECT_FALSE(inst.host.open(0x7FFFFFF0, nullptr, &inst.edits));
    EXPECT_FALSE(inst.host.is_open());
    EXPECT_FALSE(inst.plugin.params->editor_state->is_open());
    EXPECT_FALSE(inst.host.last_error().empty());

    // Without a display there is no window either, and no crash.
    const std::string display = getenv("DISPLAY");
    unsetenv("DISPLAY");
    X11Parent parent(100, 100);
    EXPECT_FALSE(inst.host.open(parent.window(), nullptr, &inst.edits));
    setenv("DISPLAY", display.c_str(), 1);
}

TEST(EditorWindow, ALoadedSizeOfAnyValueOpensABoundedWindow) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    X11Parent parent(400, 300);
    for (WindowSize size : {WindowSize{0, 0}, WindowSize{100000, 3}, WindowSize{3, 4294967295u}}) {
        ManualRunLoop loop;
        Instance inst;
        inst.plugin.params->editor_state->set_size(size);
        ASSERT_TRUE(inst.host.open(parent.window(), &loop, &inst.edits));
        ASSERT_TRUE(loop.run_frames(inst.host, 2));
        int w = 0, h = 0;
        ASSERT_TRUE(parent.window_size(inst.host.window_id(), &w, &h));
        EXPECT_GE(w, 1);
        EXPECT_LE(w, 8192);
        EXPECT_GE(h, 1);
        EXPECT_LE(h, 8192);
        // The persisted size is the loaded one, whatever the window could take, and a size it
        // cannot take does not bring frame after frame: a turn before the repaint deadline
        // runs none.
        EXPECT_EQ(inst.plugin.params->editor_state->size(), size);
        for (int turn = 0; turn < 20; ++turn) {
            const auto due = inst.host.repaint_deadline();
            ASSERT_TRUE(due);
            const uint64_t frames = inst.host.frame_count();
            loop.turn();
            if (inst.host.frame_count() != frames) {
                const auto early = std::chrono::duration_cast<std::chrono::microseconds>(
                    *due - std::chrono::steady_clock::now());
                ASSERT_LE(early.count(), 0)
                    << "turn " << turn << " ran a frame " << early.count() << " us early";
            }
        }
        EXPECT_TRUE(loop.turn_when_due(inst.host)); // and one after it does
    }
}

TEST(EditorWindow, AHostThatDestroysItsWindowFirstStillClosesCleanly) {
    ASSERT_TRUE(xvfb().ok()) << xvfb().error();
    ManualRunLoop loop;
    Instance inst;
    X11Parent parent(1000, 600);
    ASSERT_TRUE(inst.host.open(parent.window(), &loop, &inst.edits));
    ASSERT_TRUE(loop.run_frames(inst.host, 1));
    parent.destroy_window();
    for (int turn = 0; turn < 2; ++turn)
        loop.turn_when_due(inst.host); // frames stop without touching the dead window
    inst.host.close();
    EXPECT_FALSE(inst.host.is_open());
    // A new parent works as before.
    X11Parent again(1000, 600);
    ASSERT_TRUE(inst.host.open(again.window(), &loop, &inst.edits));
    ASSERT_TRUE(loop.run_frames(inst.host, 1));
    EXPECT_EQ(again.screenshot().at(450, 18), (Rgb{20, 22, 27}));
}

} // namespace
} // namespace pv::test
