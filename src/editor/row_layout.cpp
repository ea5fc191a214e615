#include "src/editor/row_layout.h"

#include <algorithm>
#include <cmath>

namespace pv {

Row::Row(ImRect area, Direction direction)
    : area_(area), direction_(direction),
      edge_(direction == Direction::LeftToRight ? area.Min.x : area.Max.x) {}

Row Row::from_cursor(Direction direction, float height, float width) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float w = width > 0.f ? width : avail.x;
    const float h = height > 0.f ? height : avail.y;
    return Row(ImRect(min, ImVec2(min.x + w, min.y + h)), direction);
}

Row Row::rest_from_right() const {
    ImRect rest = area_;
    if (direction_ == Direction::LeftToRight)
        rest.Min.x = first_ ? edge_ : edge_ + ImGui::GetStyle().ItemSpacing.x;
    else
        rest.Max.x = first_ ? edge_ : edge_ - ImGui::GetStyle().ItemSpacing.x;
    return Row(rest, Direction::RightToLeft);
}

ImVec2 Row::next(ImVec2 size) {
    const float gap = (first_ ? 0.f : ImGui::GetStyle().ItemSpacing.x) + pending_;
    float x = 0.f;
    if (direction_ == Direction::LeftToRight) {
        x = edge_ + gap;
        edge_ = x + size.x;
    } else {
        x = edge_ - gap - size.x;
        edge_ = x;
    }
    pending_ = 0.f;
    first_ = false;
    const ImVec2 pos(x, area_.Min.y + (area_.GetHeight() - size.y) * 0.5f);
    ImGui::SetCursorScreenPos(pos);
    return pos;
}

float Row::room_left() const {
    const float gap = (first_ ? 0.f : ImGui::GetStyle().ItemSpacing.x) + pending_;
    const float room = direction_ == Direction::LeftToRight ? area_.Max.x - edge_ - gap
                                                            : edge_ - area_.Min.x - gap;
    return std::max(room, 0.f);
}

void Row::separator(float spacing) {
    const ImVec2 pos = next(ImVec2(spacing, area_.GetHeight()));
    // On a whole point, where the toolkit's one-point line covers one pixel column at scale 1.
    ImGui::SetCursorScreenPos(ImVec2(std::floor(pos.x + spacing * 0.5f), area_.Min.y));
    // The toolkit's vertical separator spans the current line's height.
    ImGui::GetCurrentWindow()->DC.CurrLineSize.y = area_.GetHeight();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

void Row::label(std::string_view text, const LabelStyle& style) {
    next(label_size(text, style));
    pv::label(text, style);
}

bool Row::selectable(const char* text, bool selected) {
    const ImVec2 size = selectable_size(text);
    next(size);
    return ImGui::Selectable(text, selected, 0, size);
}

bool Row::button(const char* text) {
    const ImVec2 size = button_size(text);
    next(size);
    return ImGui::Button(text, size);
}

void Row::finish() {
    ImGui::SetCursorScreenPos(area_.Min);
    ImGui::Dummy(area_.GetSize());
}

ImVec2 label_size(std::string_view text, const LabelStyle& style) {
    ImFont* font = label_font(style);
    if (font == nullptr)
        font = ImGui::GetFont();
    return font->CalcTextSizeA(font->FontSize * font->Scale, FLT_MAX, 0.f, text.data(),
                               text.data() + text.size());
}

ImVec2 selectable_size(const char* text) {
    return ImGui::CalcTextSize(text, nullptr, true);
}

ImVec2 button_size(const char* text) {
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 t = ImGui::CalcTextSize(text, nullptr, true);
    return ImVec2(t.x + 2.f * padding.x, t.y + 2.f * padding.y);
}

void vertical_space(float points) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

void hover_text(const char* text) {
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", text);
}

} // namespace pv
