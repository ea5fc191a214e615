#pragma once
// What "clap.gui" needs of a plug-in's editor: sizes, scale, one child window at a time on a
// run loop, and the editor's own size requests. An interface, so that the wrapper does not
// link the window shell; EditorEmbeddingOf adapts the framework's gui::EditorHost (or any type
// with the same calls). Main thread only.

#include "framework/gui/editor_window_state.h"
#include "framework/gui/param_edit.h"
#include "framework/platform/run_loop.h"

#include <cstdint>
#include <functional>

namespace pv::clap {

class EditorEmbedding {
public:
    using ResizeHandler = std::function<bool(uint32_t width, uint32_t height)>;

    virtual ~EditorEmbedding() = default;
    // False while a window is open or for a factor that is no finite positive number.
    virtual bool set_scale(double factor) = 0;
    // The editor size in host pixels.
    virtual WindowSize host_size() const = 0;
    // `loop` may be null (the editor then runs its own); it and `edits` outlive the window.
    virtual bool open(unsigned long parent_x11_window, platform::RunLoop* loop,
                      gui::ParamEditContext* edits) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Called when the editor asks the host for a new size (host pixels); true if accepted.
    virtual void set_resize_handler(ResizeHandler handler) = 0;
};

template <class Editor>
class EditorEmbeddingOf final : public EditorEmbedding {
public:
    explicit EditorEmbeddingOf(Editor& editor) : editor_(editor) {}
    bool set_scale(double factor) override { return editor_.set_scale(factor); }
    WindowSize host_size() const override { return editor_.host_size(); }
    bool open(unsigned long parent, platform::RunLoop* loop,
              gui::ParamEditContext* edits) override {
        return editor_.open(parent, loop, edits);
    }
    void close() override { editor_.close(); }
    bool is_open() const override { return editor_.is_open(); }
    void set_resize_handler(ResizeHandler handler) override {
        editor_.set_resize_handler(std::move(handler));
    }

private:
    Editor& editor_;
};

} // namespace pv::clap
