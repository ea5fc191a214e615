#pragma once
// What a frame callback gets of the GUI toolkit: the window's ImGui context (current while the
// callback runs), the scale factor, and the delayed repaint request.

#include <chrono>
#include <optional>

struct ImGuiContext;

namespace pv::platform {

class UiContext {
public:
    using Clock = std::chrono::steady_clock;

    explicit UiContext(ImGuiContext* imgui, float scale = 1.f) : imgui_(imgui), scale_(scale) {}

    ImGuiContext* imgui() const { return imgui_; }
    float scale() const { return scale_; }

    // Asks for the next frame `delay` from now; the earliest of several requests wins. Input
    // brings frames sooner.
    void request_repaint_after(std::chrono::milliseconds delay) {
        const Clock::time_point at = Clock::now() + delay;
        if (!repaint_at_ || at < *repaint_at_)
            repaint_at_ = at;
        last_delay_ = delay;
    }
    std::optional<Clock::time_point> repaint_at() const { return repaint_at_; }
    // The delay of the latest request, for tests.
    std::optional<std::chrono::milliseconds> last_repaint_delay() const { return last_delay_; }
    void clear_repaint_request() {
        repaint_at_.reset();
        last_delay_.reset();
    }

private:
    ImGuiContext* imgui_;
    float scale_;
    std::optional<Clock::time_point> repaint_at_;
    std::optional<std::chrono::milliseconds> last_delay_;
};

} // namespace pv::platform
