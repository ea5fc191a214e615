#pragma once
// One ImGui context with the editor fonts and our key map: what each open window (and the
// headless test driver) owns. The context is made current only around each call.

#include "framework/platform/input.h"

#include <functional>
#include <mutex>

struct ImGuiContext;
struct ImDrawData;

namespace pv::platform {

class ImGuiSession {
public:
    explicit ImGuiSession(float scale);
    ~ImGuiSession();
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;

    ImGuiContext* context() const { return context_; }
    float scale() const { return scale_; }
    bool fonts_ok() const { return fonts_ok_; }

    // Runs `fn` with this context current and restores the previous one afterwards.
    void with_current(const std::function<void()>& fn);

    // One frame of `width` x `height` points: hands `input` over, runs `body` between NewFrame
    // and Render and returns the draw data (valid until the next frame). `input_left` tells
    // whether input is waiting for another frame. Must run inside with_current.
    ImDrawData* frame(float width, float height, float delta_seconds, InputQueue& input,
                      const std::function<void()>& body, bool* input_left);

private:
    ImGuiContext* context_ = nullptr;
    float scale_;
    bool fonts_ok_ = false;
};

// Makes a context current for a scope and restores the previous one. ImGui keeps the current
// context in one process-wide pointer, so a scope also holds a process-wide lock: windows whose
// frames run on different threads (the host's GUI thread, loop threads of our own) take turns.
// Nesting on one thread is allowed.
class CurrentContext {
public:
    explicit CurrentContext(ImGuiContext* ctx);
    ~CurrentContext();
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    std::unique_lock<std::recursive_mutex> lock_;
    ImGuiContext* previous_;
};

} // namespace pv::platform
