/*
 * Shows the editor inside a window the host supplies and lets its file descriptors and timers run
 * on the host's run loop. PlugView answers the host's calls: attached wraps the loop found through
 * the frame in a HostRunLoop, opens the editor with it and starts a timer, and close undoes this
 * in reverse. HostRunLoop turns each callback into a reference-counted handler that the host can
 * register. Resize requests go out through the frame, so setFrame has to come before attached for
 * the host's loop to be used. A request from another thread sets a flag that the timer picks up.
 */
#include "framework/vst3/view.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/gui/editor_host.h"
#include "framework/platform/run_loop.h"
#include "framework/vst3/ref_count.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace pv::vst3 {
namespace {

using namespace Steinberg;

// One registration with the host's loop; the host may keep references of its own.
template <typename Handler>
class LoopHandler : public Handler {
public:
    explicit LoopHandler(platform::RunLoop::Callback callback) : callback_(std::move(callback)) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr || iid == nullptr) {
            return kInvalidArgument;
        }
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, Handler::iid)) {
            // The caller receives a reference of its own and has to release it.
            addRef();
            *obj = static_cast<Handler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    PV_VST3_REFCOUNTED_METHODS

protected:
    // release() is defined in this template and deletes through it, so the destructor must be
    // virtual to reach the derived handler. Being protected, it keeps outside code from deleting a
    // handler that the host may still reference.
    virtual ~LoopHandler() = default;
    void run() {
        if (callback_) {
            callback_();
        }
    }

private:
    platform::RunLoop::Callback callback_;
    // The name is fixed by PV_VST3_REFCOUNTED_METHODS, which uses refs_ directly.
    RefCount refs_;
};

class FdHandler final : public LoopHandler<Linux::IEventHandler> {
public:
    using LoopHandler::LoopHandler;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor /*fd*/) override { run(); }
};

class TimerHandler final : public LoopHandler<Linux::ITimerHandler> {
public:
    using LoopHandler::LoopHandler;
    void PLUGIN_API onTimer() override { run(); }
};

// The editor's RunLoop over the host's IRunLoop. GUI thread only, like the host's loop.
class HostRunLoop final : public platform::RunLoop {
public:
    explicit HostRunLoop(Linux::IRunLoop& loop) : loop_(&loop) {}
    // Takes back the registrations still in the maps, so the host's loop stops calling handlers
    // whose callbacks point into a closed editor.
    ~HostRunLoop() override {
        for (auto& [fd, handler] : fds_) {
            loop_->unregisterEventHandler(handler.get());
        }
        for (auto& [id, handler] : timers_) {
            loop_->unregisterTimer(handler.get());
        }
    }

    bool add_fd(int fd, Callback on_ready) override {
        // owned() takes over the reference the handler was created with, without adding one. If
        // the registration is refused, leaving the function releases the handler.
        IPtr<Linux::IEventHandler> handler = owned(new FdHandler(std::move(on_ready)));
        // One handler per descriptor: a second add for the same fd fails before the host is asked,
        // because overwriting the map entry would lose the handler needed to unregister the first.
        if (fds_.count(fd) != 0 || loop_->registerEventHandler(handler.get(), fd) != kResultOk) {
            return false;
        }
        fds_[fd] = handler;
        return true;
    }
    void remove_fd(int fd) override {
        const auto it = fds_.find(fd);
        if (it != fds_.end()) {
            // Unregister first: erasing the entry drops our reference, which may be the last one.
            loop_->unregisterEventHandler(it->second.get());
            fds_.erase(it);
        }
    }
    bool add_timer(uint32_t period_ms, Callback on_timer, TimerId* id) override {
        IPtr<Linux::ITimerHandler> handler = owned(new TimerHandler(std::move(on_timer)));
        if (loop_->registerTimer(handler.get(), period_ms) != kResultOk) {
            return false;
        }
        // Ids start at 1, which leaves 0 free to mean "no timer", as resize_timer_ uses it.
        const TimerId next = ++last_id_;
        timers_[next] = handler;
        if (id != nullptr) {
            *id = next;
        }
        return true;
    }
    void remove_timer(TimerId id) override {
        const auto it = timers_.find(id);
        if (it != timers_.end()) {
            loop_->unregisterTimer(it->second.get());
            timers_.erase(it);
        }
    }

private:
    // Holds its own reference, so the loop stays usable for unregistering even if the host changes
    // the view's frame meanwhile.
    IPtr<Linux::IRunLoop> loop_;
    std::map<int, IPtr<Linux::IEventHandler>> fds_;
    std::map<TimerId, IPtr<Linux::ITimerHandler>> timers_;
    TimerId last_id_ = 0;
};

// Period of the timer that carries a resize asked for from another thread to the GUI thread.
constexpr uint32_t RESIZE_TASK_PERIOD_MS = 25;

// Both bases derive from FUnknown, but the object has a single count: addRef and release through
// either interface act on the same refs_.
class PlugView final : public IPlugView, public IPlugViewContentScaleSupport {
public:
    explicit PlugView(const ViewContext& context)
        : editor_(context.editor), edits_(context.edits), owner_(&context.owner),
          closed_(context.closed), gui_thread_(std::this_thread::get_id()) {}

    // The members are destroyed after this body, so owner_ still keeps the instance alive while
    // close() uses its editor and closed_ tells it that this view is going. closed_ gets the
    // pointer for identification; the view is already being destroyed and must not be referenced
    // again.
    ~PlugView() {
        close();
        if (closed_) {
            closed_(this);
        }
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr || iid == nullptr) {
            return kInvalidArgument;
        }
        void* found = nullptr;
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IPlugView::iid)) {
            // FUnknown is answered through the IPlugView base: a direct cast would be ambiguous,
            // and COM-style identity needs the same pointer each time.
            found = static_cast<IPlugView*>(this);
        } else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid)) {
            found = static_cast<IPlugViewContentScaleSupport*>(this);
        }
        *obj = found;
        if (found == nullptr) {
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    PV_VST3_REFCOUNTED_METHODS

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
        return is_x11(type) ? kResultOk : kResultFalse;
    }

    tresult PLUGIN_API attached(void* parent, FIDString type) override {
        // The editor is shared with the instance, so it may already be open through another view.
        // Refusing here leaves that window and its loop alone.
        if (!is_x11(type) || parent == nullptr || editor_.is_open()) {
            return kResultFalse;
        }
        // The attaching thread becomes the GUI thread, replacing the creating thread noted by the
        // constructor; request_resize compares against it.
        gui_thread_ = std::this_thread::get_id();
        IPtr<Linux::IRunLoop> host_loop;
        if (frame_) {
            host_loop = FUnknownPtr<Linux::IRunLoop>(frame_);
        }
        if (host_loop) {
            loop_ = std::make_unique<HostRunLoop>(*host_loop);
        }
        const auto window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));
        // loop_.get() is null when the frame offers no run loop. On failure opened_ stays false,
        // so a later close() does nothing.
        if (!editor_.open(window, loop_.get(), &edits_)) {
            loop_.reset();
            return kResultFalse;
        }
        opened_ = true;
        // The editor's own size requests (corner drag) go to the host's frame.
        editor_.set_resize_handler([this](uint32_t w, uint32_t h) { return resize_frame(w, h); });
        // Without a host loop there is no timer, so a resize flagged by another thread is not
        // picked up.
        if (loop_) {
            loop_->add_timer(
                RESIZE_TASK_PERIOD_MS, [this] { run_pending_resize(); }, &resize_timer_);
        }
        return kResultOk;
    }

    tresult PLUGIN_API removed() override {
        close();
        return kResultOk;
    }

    tresult PLUGIN_API onWheel(float /*distance*/) override { return kNotImplemented; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kNotImplemented; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kNotImplemented; }
    tresult PLUGIN_API onFocus(TBool /*state*/) override { return kNotImplemented; }

    tresult PLUGIN_API getSize(ViewRect* size) override {
        if (size == nullptr) {
            return kInvalidArgument;
        }
        const WindowSize s = editor_.host_size();
        *size = ViewRect(0, 0, static_cast<int32>(s.width), static_cast<int32>(s.height));
        return kResultOk;
    }

    // The editor asks for its sizes itself; whatever the host says here changes nothing.
    tresult PLUGIN_API onSize(ViewRect* /*size*/) override { return kResultOk; }
    tresult PLUGIN_API canResize() override { return kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override {
        if (rect == nullptr || rect->getWidth() <= 0 || rect->getHeight() <= 0) {
            return kResultFalse;
        }
        return kResultOk;
    }

    tresult PLUGIN_API setFrame(IPlugFrame* frame) override {
        // The smart pointer references the new frame and releases the old one; a null frame simply
        // clears it, after which resize_frame returns false.
        frame_ = frame;
        return kResultOk;
    }

    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override {
        return editor_.set_scale(factor) ? kResultOk : kResultFalse;
    }

    void request_resize() {
        if (std::this_thread::get_id() == gui_thread_) {
            resize_to_request();
        } else {
            // A flag rather than a queue: several requests before the next tick become one resize,
            // and the size is read when it runs, so the latest one counts.
            resize_pending_.store(true, std::memory_order_release);
        }
    }

private:
    static bool is_x11(FIDString type) {
        return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0;
    }

    bool resize_frame(uint32_t width, uint32_t height) {
        if (!frame_) {
            return false;
        }
        ViewRect r(0, 0, static_cast<int32>(width), static_cast<int32>(height));
        return frame_->resizeView(this, &r) == kResultOk;
    }

    // The answer is ignored: a host that refuses keeps the window as it is.
    void resize_to_request() {
        const WindowSize s = editor_.resize_request_size();
        resize_frame(s.width, s.height);
    }

    void run_pending_resize() {
        // The flag is cleared before resizing, so a request arriving during the resize sets it
        // again and is served on the next tick. The acquire side makes what the requesting thread
        // wrote before its release store visible here.
        if (resize_pending_.exchange(false, std::memory_order_acq_rel)) {
            resize_to_request();
        }
    }

    // Only the view that opened the window closes it; the window goes before the loop adapter
    // it registered with.
    void close() {
        // Reached from both removed() and the destructor; opened_ makes the second call a no-op.
        if (!opened_) {
            return;
        }
        // The timer and the resize handler both capture this, so they are taken away before the
        // editor closes.
        if (loop_ && resize_timer_ != 0) {
            loop_->remove_timer(resize_timer_);
            resize_timer_ = 0;
        }
        editor_.set_resize_handler({});
        editor_.close();
        loop_.reset();
        opened_ = false;
    }

    gui::EditorHost& editor_;
    gui::ParamEditContext& edits_;
    IPtr<FUnknown> owner_;
    std::function<void(IPlugView*)> closed_;
    IPtr<IPlugFrame> frame_;
    std::unique_ptr<HostRunLoop> loop_;
    platform::RunLoop::TimerId resize_timer_ = 0;
    std::thread::id gui_thread_;
    bool opened_ = false; // this view opened the editor's window
    std::atomic<bool> resize_pending_{false};
    RefCount refs_;
};

} // namespace

IPlugView* create_vst3_view(const ViewContext& context) {
    return new PlugView(context);
}

void request_view_resize(IPlugView* view) {
    if (view != nullptr) {
        // An unchecked downcast: the view must come from create_vst3_view.
        static_cast<PlugView*>(view)->request_resize();
    }
}

} // namespace pv::vst3
