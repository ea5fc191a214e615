#include "framework/gui/editor_host.h"

#include "framework/platform/gl_window.h"

#include <cmath>

namespace pv::gui {

namespace {

uint32_t scaled(uint32_t points, float scale) {
    // Half away from zero; sizes are bounded far below the float precision limit.
    const double v = std::round(static_cast<double>(points) * static_cast<double>(scale));
    // The cast is undefined for a value outside uint32_t, so a product at or past the maximum is
    // held there. At scale 1.5, 333 points give 499.5 and so 500.
    return v >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(v);
}

WindowSize scaled(WindowSize s, float scale) {
    return {scaled(s.width, scale), scaled(s.height, scale)};
}

} // namespace

EditorHost::EditorHost(std::shared_ptr<EditorObject> editor) : editor_(std::move(editor)) {}

EditorHost::~EditorHost() {
    close();
}

bool EditorHost::set_scale(double factor) {
    std::lock_guard lock(mutex_);
    // The test is negated so that NaN, which fails both comparisons, is refused as well.
    if (window_ || !(factor > 0.0 && factor <= MAX_SCALE))
        return false;
    editor_->scale = static_cast<float>(factor);
    return true;
}

float EditorHost::scale() const {
    std::lock_guard lock(mutex_);
    return editor_->scale;
}

WindowSize EditorHost::host_size() const {
    std::lock_guard lock(mutex_);
    return scaled(editor_->window_state->size(), editor_->scale);
}

WindowSize EditorHost::resize_request_size() const {
    std::lock_guard lock(mutex_);
    const EditorWindowState& ws = *editor_->window_state;
    // Only reads the request, so the next frame can still take it. With 1000 x 600 pending at
    // scale 2 the result is 2000 x 1200, whatever the current size.
    return scaled(ws.requested_size().value_or(ws.size()), editor_->scale);
}

bool EditorHost::is_open() const {
    std::lock_guard lock(mutex_);
    return window_ != nullptr;
}

unsigned long EditorHost::window_id() const {
    std::lock_guard lock(mutex_);
    return window_ ? window_->window_id() : 0;
}

uint64_t EditorHost::frame_count() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::optional<platform::UiContext::Clock::time_point> EditorHost::repaint_deadline() const {
    std::lock_guard lock(mutex_);
    if (!window_)
        return std::nullopt;
    return window_->repaint_deadline();
}

std::string EditorHost::last_error() const {
    std::lock_guard lock(mutex_);
    return last_error_;
}

void EditorHost::set_resize_handler(ResizeHandler handler) {
    std::lock_guard lock(mutex_);
    resize_handler_ = std::move(handler);
}

bool EditorHost::open(unsigned long parent, platform::RunLoop* run_loop, ParamEditContext* edits) {
    std::unique_lock lock(mutex_);
    if (window_ || edits == nullptr) {
        last_error_ = window_ ? "a window is already open" : "no parameter-edit context";
        return false;
    }
    EditorWindowState& ws = *editor_->window_state;
    const WindowSize size = ws.size();
    platform::GlWindow::Config config;
    config.parent = parent;
    config.width = size.width;
    config.height = size.height;
    config.scale = editor_->scale;
    std::string error;
    std::unique_ptr<platform::GlWindow> window = platform::GlWindow::open(config, &error);
    if (!window) {
        last_error_ = error;
        return false;
    }
    window_ = std::move(window);
    edits_ = edits;
    ws.set_open(true);
    {
        platform::UiContext ui(window_->session().context(), editor_->scale);
        window_->session().with_current([&] { editor_->setup_style(ui); });
    }

    const int fd = window_->connection_fd();
    // Registration may call back at once on another thread (our own loop): let go of the lock.
    lock.unlock();
    bool fd_ok = false;
    bool timer_ok = false;
    platform::RunLoop::TimerId timer = 0;
    auto register_with = [&](platform::RunLoop& loop) {
        fd_ok = loop.add_fd(fd, [this] { pump(); });
        timer_ok = loop.add_timer(
            FRAME_TIMER_PERIOD_MS, [this] { pump(); }, &timer);
    };
    std::unique_ptr<platform::ThreadRunLoop> own;
    if (run_loop) {
        // loop_ is still null here, so a callback that arrives during this registration returns
        // from pump() without a frame.
        register_with(*run_loop);
        // Without a timer the repaint requests would never be served: use our own loop.
        if (!timer_ok) {
            if (fd_ok)
                run_loop->remove_fd(fd);
            run_loop = nullptr;
        }
    }
    if (!run_loop) {
        own = std::make_unique<platform::ThreadRunLoop>();
        run_loop = own.get();
        std::lock_guard relock(mutex_);
        loop_ = run_loop; // a callback may come before registration returns
    }
    if (own)
        register_with(*run_loop);
    lock.lock();
    own_loop_ = std::move(own);
    loop_ = run_loop;
    // A refused descriptor is tolerated: the timer alone keeps calling pump(), and -1 tells
    // close() that there is no descriptor to remove.
    registered_fd_ = fd_ok ? fd : -1;
    timer_registered_ = timer_ok;
    timer_ = timer;
    // close() takes the mutex itself and may join a thread, so the lock goes first. The error is
    // written after close() has cleaned up.
    if (!timer_ok) {
        lock.unlock();
        close();
        std::lock_guard relock(mutex_);
        last_error_ = "no run loop would take the window";
        return false;
    }
    return true;
}

void EditorHost::close() {
    platform::RunLoop* loop;
    int fd;
    bool timer_registered;
    platform::RunLoop::TimerId timer;
    {
        std::lock_guard lock(mutex_);
        if (!window_)
            return;
        loop = loop_;
        fd = registered_fd_;
        timer_registered = timer_registered_;
        timer = timer_;
        // With loop_ null, a callback already waiting for the mutex leaves pump() at once.
        loop_ = nullptr;
        registered_fd_ = -1;
        timer_registered_ = false;
    }
    // Unregistering waits for a callback in progress, which may need our lock: not held here.
    if (loop) {
        if (fd >= 0)
            loop->remove_fd(fd);
        if (timer_registered)
            loop->remove_timer(timer);
    }
    std::unique_ptr<platform::ThreadRunLoop> own;
    std::unique_ptr<platform::GlWindow> window;
    {
        std::lock_guard lock(mutex_);
        // Ownership moves to locals so that the join and the window's destruction happen after the
        // mutex is released; a callback blocked on it could otherwise never finish.
        own = std::move(own_loop_);
        window = std::move(window_);
        edits_ = nullptr;
        editor_->window_state->set_open(false);
    }
    own.reset(); // joins our thread before the window goes
    window.reset();
}

void EditorHost::pump() {
    std::lock_guard lock(mutex_);
    if (!window_ || !loop_)
        return;
    bool ran = window_->pump([this](platform::UiContext& ui) { editor_->frame(ui, *edits_); });
    if (ran) {
        ++frames_;
        apply_size_request_locked();
    }
}

void EditorHost::run_frame() {
    std::lock_guard lock(mutex_);
    if (!window_)
        return;
    window_->frame([this](platform::UiContext& ui) { editor_->frame(ui, *edits_); });
    ++frames_;
    apply_size_request_locked();
}

void EditorHost::apply_size_request_locked() {
    EditorWindowState& ws = *editor_->window_state;
    // Taking the request clears it, so one the host refuses is not offered again on later frames.
    // A request equal to the current size is dropped without calling the handler.
    const std::optional<WindowSize> wanted = ws.take_requested_size();
    if (!wanted || *wanted == ws.size()) {
        // A state load sets the size directly (and asks the host itself): follow it.
        const WindowSize size = ws.size();
        if (window_)
            window_->resize(size.width, size.height);
        return;
    }
    const WindowSize previous = ws.size();
    // The size changes first: a host that answers by calling set_size with the new pixel size
    // must find it equal to the editor size.
    ws.set_size(*wanted);
    // A copy, because the recursive mutex lets the handler call back into set_resize_handler() and
    // replace the member while it runs. Without a handler the request counts as accepted.
    ResizeHandler handler = resize_handler_;
    bool accepted = true;
    if (handler) {
        const WindowSize px = scaled(*wanted, editor_->scale);
        accepted = handler(px.width, px.height);
    }
    if (!accepted) {
        ws.set_size(previous);
        return;
    }
    // The handler may have closed the window from inside its call.
    if (window_)
        window_->resize(wanted->width, wanted->height);
}

} // namespace pv::gui
