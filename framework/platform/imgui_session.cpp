#include "framework/platform/imgui_session.h"

#include "framework/platform/fonts.h"

#include <algorithm>
#include <imgui.h>

namespace pv::platform {

namespace {
// Guards ImGui's process-wide current context (see CurrentContext).
std::recursive_mutex& context_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
} // namespace

CurrentContext::CurrentContext(ImGuiContext* ctx)
    : lock_(context_mutex()), previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ctx);
}
CurrentContext::~CurrentContext() {
    ImGui::SetCurrentContext(previous_);
}

ImGuiSession::ImGuiSession(float scale) : scale_(scale > 0.f ? scale : 1.f) {
    std::lock_guard lock(context_mutex());
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // a plug-in writes no files
    io.LogFilename = nullptr;
    io.DisplayFramebufferScale = ImVec2(scale_, scale_);
    // A focused widget is activated from the keyboard too (Space), as a click is.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    install_key_map(io);
    fonts_ok_ = add_editor_fonts(*io.Fonts, scale_);
    ImGui::SetCurrentContext(previous);
}

ImGuiSession::~ImGuiSession() {
    std::lock_guard lock(context_mutex());
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

void ImGuiSession::with_current(const std::function<void()>& fn) {
    CurrentContext current(context_);
    fn();
}

ImDrawData* ImGuiSession::frame(float width, float height, float delta_seconds, InputQueue& input,
                                const std::function<void()>& body, bool* input_left) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(std::max(width, 1.f), std::max(height, 1.f));
    io.DisplayFramebufferScale = ImVec2(scale_, scale_);
    // ImGui asserts a positive step; a stalled clock must not stop the frame.
    io.DeltaTime = delta_seconds > 0.f ? std::min(delta_seconds, 1.f) : 1.f / 1000.f;
    const bool left = input.apply(io);
    if (input_left)
        *input_left = left;
    ImGui::NewFrame();
    body();
    ImGui::Render();
    return ImGui::GetDrawData();
}

} // namespace pv::platform
