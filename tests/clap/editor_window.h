#pragma once
// The built library's editor window as the CLAP window tests drive it on the private X server:
// the child window the plug-in made, where the top bar puts its view labels, points in whole
// pixels, and a rig that opens the editor in a parent window of the test's own, sends it real X
// events, feeds audio through the plug-in and collects what the host is told, read as edits.

#include "tests/editor/edit_checks.h"
#include "tests/platform/support/x11_fixture.h"
#include "tools/clap_host/host.h"

#include <chrono>
#include <functional>
#include <imgui.h>
#include <memory>
#include <string>
#include <vector>

namespace pv::test {

// The horizontal middle of a view label ("EQ", "History" or "Resonance") in the top bar, in
// points: after the bar's margin of 12, the title, 10 points of space and the labels before it,
// with the toolkit's item spacing between items.
float view_label_centre(const char* label);

// A point of the 900 x 500 window at scale 1, in whole pixels; the nearest to a point in points.
struct Spot {
    int x, y;
};
Spot spot(ImVec2 p);

// One instance of the built library with its editor open in a 1000 x 600 parent window, at
// scale 1 (points are pixels). The host's loop is turned by the test's thread.
class EditorWindowRig {
public:
    using Event = clap_host::OutputEvents::Event;

    EditorWindowRig();
    ~EditorWindowRig();
    EditorWindowRig(const EditorWindowRig&) = delete;
    EditorWindowRig& operator=(const EditorWindowRig&) = delete;

    // Opens the editor; with `audio`, first activates at 48 kHz and starts processing, and from
    // then on run() feeds a test signal (tones at 1 and 6 kHz over noise) through the plug-in.
    bool open(bool audio = false);

    // A host change of a parameter, as automation sends it (a CLAP value: an enum's is its
    // index): in the next block while audio runs, else through the params flush at once.
    void set(const std::string& id, double value);

    // Turns the host's loop `n` times (two blocks of audio before each while audio runs), each
    // turn once the repaint delay that the editor's last frame asked for has passed since the
    // turn before ended, so that every turn is owed a frame however loaded the machine is.
    void frames(int n);
    // Runs frames until the window shows what `ready` looks for (at most 20 s, which only ends
    // a hang) and keeps that screenshot under `name`.
    Image run_until(const std::function<bool(const Image&)>& ready, const std::string& name);
    // The window after two more frames, kept under `name`.
    Image screenshot(const std::string& name);

    // Real X events on the editor's window, at points. Each press, release and motion is given
    // a frame of its own, once it has reached the editor's connection.
    void move(int x, int y);
    void press(int x, int y, unsigned button = 1);
    void release(int x, int y, unsigned button = 1);
    void click(int x, int y, unsigned button = 1);
    void double_click(int x, int y);
    // A double click that edits, and what the host received for it. The toolkit's double-click
    // time is real time: on a machine too busy to keep two clicks within it they are two clicks,
    // two empty gestures, and the double click is tried again, up to three times in all.
    std::vector<Event> double_click_edit(int x, int y);
    // Wheel notches away from the user (X button 4), or towards (button 5) for negative counts.
    void wheel(int x, int y, int notches);
    // Press at (x, y), move by (dx, dy) in `steps` motions, release.
    void drag(int x, int y, int dx, int dy, int steps);
    // A key pressed and released (an X keysym).
    void key(unsigned long keysym);

    // What the plug-in has told the host since the last call: the events of the blocks run and
    // of a params flush, in order.
    std::vector<Event> received();

    const clap::clap_plugin* plugin() const { return p_; }
    clap_host::Instance& instance() { return *instance_; }
    clap_host::Host& host() { return host_; }

private:
    // Two blocks of the test signal while audio runs, their output events kept.
    void feed();
    // One turn of the host's loop.
    void turn();
    // The frame of the event just sent: once it can be read on the editor's connection.
    void take_event();

    static constexpr uint32_t BLOCK = 512;
    clap_host::Host host_;
    std::unique_ptr<clap_host::Library> library_;
    std::unique_ptr<clap_host::Instance> instance_;
    const clap::clap_plugin* p_ = nullptr;
    const clap::clap_plugin_gui* gui_ = nullptr;
    X11Parent parent_{1000, 600};
    unsigned long child_ = 0;
    bool open_ = false;
    bool audio_ = false;
    clap_host::InputEvents events_;
    std::vector<Event> received_;
    uint64_t sample_ = 0;
    uint32_t seed_ = 1;
    std::chrono::steady_clock::time_point last_turn_{};
};

// The complete edits among events the host received, by string id and value; a stray event
// fails the test.
std::vector<CompleteEdit> host_edits(const std::vector<EditorWindowRig::Event>& events);

} // namespace pv::test
