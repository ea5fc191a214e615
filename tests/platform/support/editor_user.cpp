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
        parent_.send_button(child, e.x, e.y, 1, e.kind == Event::press);
}

void EditorUser::click(int x, int y) {
    events_.push_back({Event::move, x, y});
    events_.push_back({Event::press, x, y});
    events_.push_back({Event::release, x, y});
}

void EditorUser::drag(int x0, int y0, int x1, int y1) {
    events_.push_back({Event::move, x0, y0});
    events_.push_back({Event::press, x0, y0});
    events_.push_back({Event::move, (x0 + x1) / 2, (y0 + y1) / 2});
    events_.push_back({Event::move, x1, y1});
    events_.push_back({Event::release, x1, y1});
}

void EditorUser::plan(Dice& dice) {
    ++gestures_;
    const Size s = size_();
    const int w = std::max(s.width, 1);
    const int h = std::max(s.height, 1);
    if (dice.one_in(3)) {
        // The resize corner, out and back in: size requests to the host.
        const int cx = w - 6;
        const int cy = h - 6;
        drag(cx, cy, cx + 60, cy + 40);
        drag(cx + 60, cy + 40, cx, cy);
        return;
    }
    click(static_cast<int>(dice.below(static_cast<uint32_t>(w))),
          static_cast<int>(dice.below(static_cast<uint32_t>(h))));
}

} // namespace pv::test
