#include "tests/clap/editor_window.h"

#include "framework/platform/fonts.h"
#include "framework/platform/imgui_session.h"
#include "tests/platform/support/x11_fixture.h"
#include "tests/platform/support/xvfb.h"

#include <X11/Xlib.h>
#include <cstring>
#include <imgui.h>

namespace pv::test {

unsigned long editor_child_of(unsigned long parent) {
    Display* d = XOpenDisplay(xvfb().display().c_str());
    if (d == nullptr)
        return 0;
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long child = 0;
    if (XQueryTree(d, parent, &root, &up, &children, &count) && count == 1)
        child = children[0];
    if (children)
        XFree(children);
    XCloseDisplay(d);
    return child;
}

float view_label_centre(const char* label) {
    platform::ImGuiSession session(1.f);
    float x = 0.f;
    session.with_current([&] {
        using platform::FontStyle;
        auto width = [](const char* text, FontStyle style, float size) {
            ImFont* f = platform::editor_font(style, size);
            return f->CalcTextSizeA(size, FLT_MAX, 0.f, text).x;
        };
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        x = 12.f + width("Palvorin", FontStyle::Proportional, 13.f) + spacing +
            width("EQ", FontStyle::Proportional, 17.f) + spacing + 10.f;
        for (const char* view : {"EQ", "History", "Resonance"}) {
            const float w = width(view, FontStyle::Proportional, platform::BODY_TEXT_SIZE);
            if (std::strcmp(view, label) == 0) {
                x += w * 0.5f;
                return;
            }
            x += w + spacing;
        }
    });
    return x;
}

} // namespace pv::test
