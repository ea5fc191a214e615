#include "src/editor/knob.h"

#include "framework/params/float_param.h"
#include "framework/platform/input.h"
#include "src/editor/draw_helpers.h"
#include "src/editor/param_edits.h"
#include "src/editor/row_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace pv {

namespace {

// Angles grow clockwise on screen (y down): 3π/4 is the lower left, 3π/2 the top.
constexpr float ARC_START = 2.3561945f;
constexpr float ARC_SPAN = 4.712389f; // 270 degrees, leaving a 90-degree gap at the bottom
constexpr int ARC_SEGMENTS = 24;      // of the whole span

constexpr float DRAG_GAIN = -0.0045f; // normalized per point; moving down lowers the value
constexpr float DRAG_FINE = 0.15f;
constexpr float WHEEL_GAIN = 0.0008f; // normalized per point of scroll
constexpr float WHEEL_FINE = 0.2f;
constexpr float WHEEL_MAX_STEP = 0.08f;
constexpr float SCROLL_DEAD_BAND = 0.01f; // points
// ImGui does not spread a wheel step over frames: the smoothed amount is always 0.
constexpr float SMOOTHED_SCROLL = 0.f;

const LabelStyle VALUE_STYLE{10.f, rgb(205, 212, 224), platform::FontStyle::Monospace};
const LabelStyle CAPTION_STYLE{9.5f, rgb(140, 148, 162), platform::FontStyle::Proportional};
constexpr ImU32 BODY = rgb(48, 52, 60);
constexpr ImU32 RING = rgb(26, 29, 35);
constexpr ImU32 INNER_DISC = rgb(34, 37, 44);
constexpr ImU32 TRACK = rgb(55, 60, 70);
constexpr ImU32 POINTER = rgb(240, 244, 250);

ImVec2 on_circle(ImVec2 centre, float angle, float radius) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// Where the items of a knob go: left-aligned (width 0), or each centred in a column.
struct Column {
    float x = 0.f; // window-relative
    float width = 0.f;

    void place(float item_width) const {
        if (width > 0.f)
            ImGui::SetCursorPosX(x + std::max(0.f, (width - item_width) * 0.5f));
    }
};

void draw_dial(ImDrawList& painter, ImVec2 square_min, float size, float value, ImU32 colour) {
    const ImVec2 c(square_min.x + size * 0.5f, square_min.y + size * 0.5f);
    const float r = 0.42f * size;
    painter.AddCircleFilled(c, r, BODY);
    painter.AddCircle(c, r, RING, 0, 1.5f);
    painter.AddCircleFilled(c, 0.78f * r, INNER_DISC);

    std::array<ImVec2, ARC_SEGMENTS + 1> track;
    for (int i = 0; i <= ARC_SEGMENTS; ++i)
        track[static_cast<std::size_t>(i)] =
            on_circle(c, ARC_START + (static_cast<float>(i) / ARC_SEGMENTS) * ARC_SPAN, r + 3.f);
    painter.AddPolyline(track.data(), static_cast<int>(track.size()), TRACK, ImDrawFlags_None, 2.f);
    // The lit arc moves in whole segments and always lights the first one.
    const int lit = std::clamp(static_cast<int>(std::round(value * ARC_SEGMENTS)), 1, ARC_SEGMENTS);
    painter.AddPolyline(track.data(), lit + 1, colour, ImDrawFlags_None, 2.2f);

    const float a = ARC_START + value * ARC_SPAN; // the pointer follows the value continuously
    painter.AddLine(on_circle(c, a, 0.3f * r), on_circle(c, a, 0.78f * r), POINTER, 2.f);
}

void knob_in_column(const FloatParameter& param, float size, ParamEdits& edits, ImU32 colour,
                    std::string_view caption, const Column& column) {
    ImGui::PushID(caption.data(), caption.data() + caption.size());

    const std::string value_text = param.text_of_plain(param.plain(), true);
    column.place(label_size(value_text, VALUE_STYLE).x);
    label(value_text, VALUE_STYLE);

    column.place(size);
    ImGui::InvisibleButton("##dial", ImVec2(size, size), ImGuiButtonFlags_MouseButtonLeft);
    const ImVec2 square_min = ImGui::GetItemRectMin();
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const ImGuiIO& io = ImGui::GetIO();

    // One host gesture from the press on the dial to its release: a drag, and the reset of a
    // double click, whose second press opens it, send their values inside it.
    if (ImGui::IsItemActivated()) {
        edits.begin(param);
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            edits.set_normalized(param, normalized_plain(param, param.default_plain()));
    }
    if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        const float u = io.MouseDelta.y * DRAG_GAIN * (io.KeyShift ? DRAG_FINE : 1.f);
        if (u != 0.f)
            edits.set_normalized(param, std::clamp(param.unmodulated_normalized() + u, 0.f, 1.f));
    }
    if (hovered) {
        const float raw = io.MouseWheel * platform::WHEEL_POINTS_PER_STEP;
        if (const std::optional<float> step = knob_wheel_step(raw, SMOOTHED_SCROLL, io.KeyShift)) {
            const double v = std::clamp(param.unmodulated_normalized() + *step, 0.f, 1.f);
            if (active) {
                edits.set_normalized(param, v); // within the drag's gesture
            } else {
                edits.begin(param);
                edits.set_normalized(param, v);
                edits.end(param);
            }
        }
    }
    if (ImGui::IsItemDeactivated())
        edits.end(param);

    // fmax / fmin: a value that is not a number draws as 0.
    draw_dial(*ImGui::GetWindowDrawList(), square_min, size,
              std::fmin(std::fmax(param.normalized(), 0.f), 1.f), colour);

    column.place(label_size(caption, CAPTION_STYLE).x);
    label(caption, CAPTION_STYLE);
    ImGui::PopID();
}

} // namespace

std::optional<float> knob_wheel_step(float raw_scroll, float smoothed_scroll, bool shift) {
    const float d = std::fabs(raw_scroll) > SCROLL_DEAD_BAND ? raw_scroll : smoothed_scroll;
    if (!(std::fabs(d) > SCROLL_DEAD_BAND))
        return std::nullopt;
    return std::clamp(d * WHEEL_GAIN * (shift ? WHEEL_FINE : 1.f), -WHEEL_MAX_STEP, WHEEL_MAX_STEP);
}

void knob(const FloatParameter& param, float size, ParamEdits& edits, ImU32 colour,
          std::string_view caption) {
    knob_in_column(param, size, edits, colour, caption, Column{});
}

void knob_cell(const FloatParameter& param, float size, ParamEdits& edits, ImU32 colour,
               std::string_view caption) {
    knob_in_column(param, size, edits, colour, caption,
                   Column{ImGui::GetCursorPosX(), ImGui::GetContentRegionAvail().x});
}

} // namespace pv
