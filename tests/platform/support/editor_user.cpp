#include "tests/platform/support/editor_user.h"

#include <algorithm>
#include <utility>

namespace pv::test {

EditorUser::EditorUser(const X11Parent& parent, std::function<Size()> size)
    : parent_(parent), size_(std::move(size)) {}

void EditorUser::step(Dice& dice) {
    if (events_.empty())
        plan(dice);
    const Event e = events_.front();
    events_.pop_front();
    const unsigned long child = parent_.child_window();
    if (child == 0)
        return;
    if (e.kind == Event::move)
        parent_.send_motion(child, e.x, e.y);
    else
        parent_.send_button(child, e.x, e.y, e.button, e.kind == Event::press);
}

void EditorUser::click(int x, int y, unsigned button) {
    events_.push_back({Event::move, x, y, button});
    events_.push_back({Event::press, x, y, button});
    events_.push_back({Event::release, x, y, button});
}

void EditorUser::drag(int x0, int y0, int x1, int y1) {
    events_.push_back({Event::move, x0, y0, 1});
    events_.push_back({Event::press, x0, y0, 1});
    events_.push_back({Event::move, (x0 + x1) / 2, (y0 + y1) / 2, 1});
    events_.push_back({Event::move, x1, y1, 1});
    events_.push_back({Event::release, x1, y1, 1});
}

// Places in the editor at scale 1, from the window layout: the top bar is 36 points high with a
// margin of 12, and its right-hand group (the preset box 175 wide, Undo, Redo, A/B, Copy and the
// bypass toggle) ends at its right margin; the bottom bar is 28 high.
void EditorUser::plan(Dice& dice) {
    const Size s = size_();
    const int w = std::max(s.width, 480);
    const int h = std::max(s.height, 240);
    const int bar = 18; // the middle of the top bar
    const auto any = [&dice](int lo, int hi) {
        return lo + static_cast<int>(dice.below(static_cast<uint32_t>(hi - lo)));
    };
    if (gestures_++ % 4 == 0) {
        // The bypass toggle, which reads "Active" or "BYPASSED" leftwards from the margin.
        click(w - 24, bar);
        return;
    }
    const auto in_graph = [&] { return std::pair{any(0, w), any(40, h - 32)}; };
    switch (dice.below(12)) {
    case 0:
    case 1:
    case 2:
    case 3: // the right-hand group: presets, Undo, Redo, A/B, Copy, bypass
        click(any(w - 430, w - 12), bar);
        break;
    case 4: // the left-hand group: views, Freeze, Grab
        click(any(12, 330), bar);
        break;
    case 5: // an entry of the preset list, if it is open
        click(any(w - 430, w - 255), any(40, 300));
        break;
    case 6: { // a drag across the graph: a band's handle, where one is hit
        const auto [x0, y0] = in_graph();
        drag(x0, y0, std::clamp(x0 + any(-120, 120), 0, w - 1),
             std::clamp(y0 + any(-80, 80), 40, h - 32));
        break;
    }
    case 7: { // a double click on the graph: a new band, or a handle back to 0 dB
        const auto [x, y] = in_graph();
        click(x, y);
        click(x, y);
        break;
    }
    case 8: { // the wheel over the graph (X buttons 4 and 5): a band's Q
        const auto [x, y] = in_graph();
        click(x, y, dice.one_in(2) ? 4 : 5);
        break;
    }
    case 9: { // a secondary click on the graph: a band off
        const auto [x, y] = in_graph();
        click(x, y, 3);
        break;
    }
    case 10: { // the resize corner, out and back in: size requests to the host
        const int cx = w - 6;
        const int cy = h - 6;
        drag(cx, cy, cx + 60, cy + 40);
        drag(cx + 60, cy + 40, cx, cy);
        break;
    }
    default:
        click(any(0, w), any(0, h));
        break;
    }
}

} // namespace pv::test
