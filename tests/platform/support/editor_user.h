#pragma once
// A user at the editor window: gestures (clicks, drags) sent as X events to the editor's child
// window, one event per step, so that the editor's frames see them arrive over time as they
// would from a hand on a mouse.

#include "tests/platform/support/x11_fixture.h"
#include "tests/support/stress.h"

#include <deque>
#include <functional>

namespace pv::test {

class EditorUser {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    // `size` tells the editor window's size in pixels as the host knows it.
    EditorUser(const X11Parent& parent, std::function<Size()> size);

    // Sends the next event, planning a new gesture when the last one is done. Every fourth
    // gesture clicks the bypass toggle, so that edits come from the editor whatever else hits.
    void step(Dice& dice);
    // Gestures started so far.
    int gestures() const { return gestures_; }
    // Every event of the last gesture has been sent.
    bool idle() const { return events_.empty(); }

private:
    struct Event {
        enum Kind { move, press, release } kind;
        int x, y;
        unsigned button; // X's numbering: 1 primary, 3 secondary, 4 and 5 the wheel
    };
    void click(int x, int y, unsigned button = 1);
    void drag(int x0, int y0, int x1, int y1);
    void plan(Dice& dice);

    const X11Parent& parent_;
    std::function<Size()> size_;
    std::deque<Event> events_;
    int gestures_ = 0;
};

} // namespace pv::test
