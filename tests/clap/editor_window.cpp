#include "tests/clap/editor_window.h"

#include "framework/platform/fonts.h"
#include "framework/platform/imgui_session.h"
#include "src/editor/editor.h"
#include "tests/platform/support/wait_until.h"
#include "tests/platform/support/x11_fixture.h"
#include "tests/platform/support/xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <imgui.h>
#include <numbers>
#include <poll.h>
#include <thread>

namespace pv::test {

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

Spot spot(ImVec2 p) {
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

EditorWindowRig::EditorWindowRig() {
    std::string error;
    library_ = clap_host::Library::open(PV_PLUGIN_LIBRARY, error);
    if (!library_) {
        ADD_FAILURE() << error;
        return;
    }
    instance_ = std::make_unique<clap_host::Instance>(*library_, host_, PV_CLAP_ID);
    p_ = instance_->plugin();
    gui_ = instance_->extension<clap::clap_plugin_gui>(clap::CLAP_EXT_GUI);
}

EditorWindowRig::~EditorWindowRig() {
    if (gui_ && open_)
        gui_->destroy(p_);
}

bool EditorWindowRig::open(bool audio) {
    if (!p_ || !gui_ || !parent_.ok())
        return false;
    if (audio && !(instance_->activate(48000.0, 1, BLOCK) && instance_->start_processing()))
        return false;
    audio_ = audio;
    if (!gui_->create(p_, "x11", false))
        return false;
    clap::clap_window window{};
    window.api = "x11";
    window.x11 = parent_.window();
    open_ = gui_->set_parent(p_, &window);
    child_ = parent_.child_window();
    frames(2);
    return open_ && child_ != 0;
}

void EditorWindowRig::set(const std::string& id, double value) {
    events_.param_value(0, clap_host::string_id_hash(id), value);
    if (!audio_) {
        instance_->params()->flush(p_, events_.clap(), nullptr);
        events_.clear();
    }
}

void EditorWindowRig::feed() {
    for (int b = 0; audio_ && b < 2; ++b) {
        clap_host::AudioBuffers audio(2, 2, BLOCK, true);
        for (uint32_t i = 0; i < BLOCK; ++i) {
            const double t = static_cast<double>(sample_++) / 48000.0;
            seed_ = seed_ * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed_ >> 8) / 16777216.0 - 0.5;
            const auto x =
                static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 1000 * t) +
                                   0.08 * std::sin(2 * std::numbers::pi * 6000 * t) + 0.06 * noise);
            audio.input[0][i] = x;
            audio.input[1][i] = x;
        }
        clap_host::OutputEvents out;
        audio.process(*instance_, &events_, &out);
        events_.clear();
        received_.insert(received_.end(), out.events().begin(), out.events().end());
    }
}

void EditorWindowRig::turn() {
    feed();
    host_.run_loop_once(p_);
    last_turn_ = std::chrono::steady_clock::now();
}

void EditorWindowRig::frames(int n) {
    // Frames run only in these turns, and each asks for the next one REPAINT_DELAY after it
    // started: once that much has passed since the last turn ended, the next is due.
    for (int i = 0; i < n; ++i) {
        std::this_thread::sleep_until(last_turn_ + REPAINT_DELAY);
        turn();
    }
}

Image EditorWindowRig::run_until(const std::function<bool(const Image&)>& ready,
                                 const std::string& name) {
    Image img;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        frames(2);
        img = parent_.screenshot();
    } while (!ready(img) && std::chrono::steady_clock::now() < end);
    img.write_png(artefact_path(name));
    return img;
}

Image EditorWindowRig::screenshot(const std::string& name) {
    frames(2);
    Image img = parent_.screenshot();
    img.write_png(artefact_path(name));
    return img;
}

void EditorWindowRig::take_event() {
    // The sender's sync has the server queue the event; the editor reads it in a turn once it
    // has arrived on the descriptor that the editor gave the host's loop.
    const std::vector<int> fds = host_.fds();
    if (!fds.empty()) {
        pollfd readable{fds.front(), POLLIN, 0};
        EXPECT_TRUE(wait_until([&] { return poll(&readable, 1, 0) > 0; }))
            << "the event never reached the editor";
    }
    frames(1);
}

void EditorWindowRig::move(int x, int y) {
    parent_.send_motion(child_, x, y);
    take_event();
}

void EditorWindowRig::press(int x, int y, unsigned button) {
    parent_.send_button(child_, x, y, button, true);
    take_event();
}

void EditorWindowRig::release(int x, int y, unsigned button) {
    parent_.send_button(child_, x, y, button, false);
    take_event();
}

void EditorWindowRig::click(int x, int y, unsigned button) {
    move(x, y);
    press(x, y, button);
    release(x, y, button);
}

void EditorWindowRig::double_click(int x, int y) {
    move(x, y);
    for (int i = 0; i < 2; ++i) {
        press(x, y);
        release(x, y);
    }
}

std::vector<EditorWindowRig::Event> EditorWindowRig::double_click_edit(int x, int y) {
    std::vector<Event> events;
    auto is_value = [](const Event& e) { return e.type == clap::CLAP_EVENT_PARAM_VALUE; };
    for (int attempt = 0; attempt < 3 && std::none_of(events.begin(), events.end(), is_value);
         ++attempt) {
        double_click(x, y);
        events = received();
    }
    return events;
}

void EditorWindowRig::wheel(int x, int y, int notches) {
    move(x, y);
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        parent_.send_button(child_, x, y, button, true);
        parent_.send_button(child_, x, y, button, false);
        take_event();
    }
}

void EditorWindowRig::drag(int x, int y, int dx, int dy, int steps) {
    move(x, y);
    press(x, y);
    for (int i = 1; i <= steps; ++i)
        move(x + dx * i / steps, y + dy * i / steps);
    release(x + dx, y + dy);
}

void EditorWindowRig::key(unsigned long keysym) {
    for (bool down : {true, false}) {
        parent_.send_key(child_, keysym, down);
        take_event();
    }
}

std::vector<EditorWindowRig::Event> EditorWindowRig::received() {
    // While audio runs the next blocks carry what the last frames sent; else a flush does.
    if (audio_) {
        feed();
    } else {
        clap_host::OutputEvents out;
        instance_->params()->flush(p_, nullptr, out.clap());
        received_.insert(received_.end(), out.events().begin(), out.events().end());
    }
    std::vector<Event> all;
    all.swap(received_);
    return all;
}

std::vector<CompleteEdit> host_edits(const std::vector<EditorWindowRig::Event>& events) {
    using Kind = RecordedEdit::Kind;
    std::vector<RecordedEdit> recorded;
    for (const EditorWindowRig::Event& e : events) {
        if (e.type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN)
            recorded.push_back({Kind::Begin, e.param_id, 0});
        else if (e.type == clap::CLAP_EVENT_PARAM_VALUE)
            recorded.push_back({Kind::Set, e.param_id, e.value});
        else if (e.type == clap::CLAP_EVENT_PARAM_GESTURE_END)
            recorded.push_back({Kind::End, e.param_id, 0});
        else
            ADD_FAILURE() << "an event of type " << e.type;
    }
    static const auto params = construct_params();
    return complete_edits(*params, recorded);
}

} // namespace pv::test
