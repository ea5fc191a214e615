#pragma once
// An X11 child window of a host's window with a GLX context (OpenGL 3, no vsync), its own ImGui
// context with the editor fonts and the OpenGL 3 renderer. It runs frames when its repaint
// request is due or input arrives; the caller decides on which loop pump() is called.

#include "framework/platform/imgui_session.h"
#include "framework/platform/input.h"
#include "framework/platform/ui_context.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pv::platform {

class GlWindow {
public:
    using FrameBody = std::function<void(UiContext&)>;

    struct Config {
        unsigned long parent = 0; // the host's X window id
        uint32_t width = 900;     // points
        uint32_t height = 500;
        float scale = 1.f; // pixels per point
    };

    // Opens and maps the window (mapped and synced at once: some hosts never call show).
    // Returns nullptr with a reason in `error` when the display, the visual or the context
    // cannot be had.
    static std::unique_ptr<GlWindow> open(const Config& config, std::string* error = nullptr);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    int connection_fd() const;
    unsigned long window_id() const;
    float scale() const { return scale_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    ImGuiSession& session() { return *session_; }

    // Drains the X connection and runs a frame of `body` when input or an expose arrived or the
    // repaint request is due. Returns true when a frame ran. Call from the fd and timer callbacks
    // of the run loop, on one thread at a time.
    bool pump(const FrameBody& body);
    // Runs one frame now, whatever is due.
    void frame(const FrameBody& body);
    // Resizes the window to `width` x `height` points (bounded to 8192 pixels a side); nothing
    // happens when that is its size already.
    void resize(uint32_t width, uint32_t height);

    // Frames run so far, for tests and the closed-window rule.
    uint64_t frame_count() const { return frames_; }
    // When the next frame is due without input: the repaint request of the last frame, if any.
    std::optional<UiContext::Clock::time_point> repaint_deadline() const { return repaint_at_; }
    InputQueue& input() { return input_; }

private:
    struct X11;
    GlWindow();
    bool drain_events();
    void update_cursor(int imgui_cursor);

    std::unique_ptr<X11> x_;
    std::unique_ptr<ImGuiSession> session_;
    float scale_ = 1.f;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    InputQueue input_;
    bool input_left_ = false;
    bool needs_frame_ = true;
    std::optional<UiContext::Clock::time_point> repaint_at_;
    UiContext::Clock::time_point last_frame_{};
    uint64_t frames_ = 0;
};

} // namespace pv::platform
