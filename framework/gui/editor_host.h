#pragma once
// Embedding the editor in a host window: what the CLAP "clap.gui" extension and the VST3 view
// call. One per instance, made with the editor object; at most one window at a time.
//
// Threads: every call comes from the host's main/GUI thread. Frames run on the run loop that
// open() was given (the host's, on that same thread) or, without one, on a thread of our own;
// an internal lock keeps host calls and frames apart, and the host may call back into this
// object from inside the resize handler.

#include "framework/gui/editor_object.h"
#include "framework/platform/run_loop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pv::platform {
class GlWindow;
}

namespace pv::gui {

class EditorHost {
public:
    // Called when the editor asks for a new size, in host pixels (points x scale, rounded half
    // away from zero). True when the host accepts; the window then takes the new size.
    using ResizeHandler = std::function<bool(uint32_t width, uint32_t height)>;

    explicit EditorHost(std::shared_ptr<EditorObject> editor);
    ~EditorHost(); // closes an open window
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // The scale factor is only taken while no window is open; a factor that is not a finite
    // positive number, or one above MAX_SCALE, is refused too.
    bool set_scale(double factor);
    float scale() const;

    // The size hosts see: the persisted size times the scale, each rounded half away from zero.
    WindowSize host_size() const;
    // The size a state load's resize request uses: the pending request, else the size, in host
    // pixels as above.
    WindowSize resize_request_size() const;

    // Opens the window as a child of the host's X window `parent` at the persisted size, runs the
    // style set-up once and starts frames. `run_loop` may be null (a thread of our own then runs
    // the frames); it and `edits` must outlive the open window. False when a window is already
    // open or the window cannot be made.
    bool open(unsigned long parent, platform::RunLoop* run_loop, ParamEditContext* edits);
    void close();
    bool is_open() const;

    // A size that changes without a request (a state load, which asks the host itself) is
    // followed by the window after the next frame, without calling the handler.
    void set_resize_handler(ResizeHandler handler);

    // The child window's X id (0 while closed), frames run since the instance was made, and the
    // reason of the last failed open.
    unsigned long window_id() const;
    uint64_t frame_count() const;
    std::string last_error() const;
    // When the open window's next frame is due without input (none while closed or before the
    // first frame), so that a host or a test that turns the run loop itself knows when a turn
    // is owed a frame.
    std::optional<platform::UiContext::Clock::time_point> repaint_deadline() const;

    // Runs one frame now (tests and hosts that drive frames themselves). No-op while closed.
    void run_frame();

    EditorObject& editor() { return *editor_; }

private:
    void pump();
    void frame_locked();
    void apply_size_request_locked();

    std::shared_ptr<EditorObject> editor_;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<platform::GlWindow> window_;
    std::unique_ptr<platform::ThreadRunLoop> own_loop_;
    platform::RunLoop* loop_ = nullptr;
    ParamEditContext* edits_ = nullptr;
    int registered_fd_ = -1;
    platform::RunLoop::TimerId timer_ = 0;
    bool timer_registered_ = false;
    ResizeHandler resize_handler_;
    uint64_t frames_ = 0;
    std::string last_error_;
};

// No display has more pixels per point; far above it the font atlas rasterised at that scale
// exhausts memory and crashes inside the toolkit.
inline constexpr double MAX_SCALE = 16.0;

// The timer period with which an open window checks its repaint request.
inline constexpr uint32_t FRAME_TIMER_PERIOD_MS = 5;

} // namespace pv::gui
