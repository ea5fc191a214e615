#include "src/editor/draw_helpers.h"

#include <charconv>
#include <cmath>
#include <imgui_internal.h>

namespace pv {

ImU32 band_colour(int32_t mode_index) {
    switch (mode_index) {
    case 1:
        return rgb(74, 222, 128);
    case 2:
        return rgb(56, 189, 248);
    default:
        return rgb(250, 204, 21);
    }
}

ImFont* label_font(const LabelStyle& style) {
    return platform::editor_font(style.font, style.size);
}

void label(std::string_view text, const LabelStyle& style) {
    ImFont* font = label_font(style);
    if (font)
        ImGui::PushFont(font);
    if (style.colour)
        ImGui::PushStyleColor(ImGuiCol_Text, *style.colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (style.colour)
        ImGui::PopStyleColor();
    if (font)
        ImGui::PopFont();
}

void paint_text(ImDrawList& painter, ImVec2 anchor, Align horizontal, Align vertical,
                std::string_view text, float size, ImU32 colour, platform::FontStyle style) {
    ImFont* font = platform::editor_font(style, size);
    if (font == nullptr)
        font = ImGui::GetFont();
    const float font_size = font->FontSize * font->Scale;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 box = font->CalcTextSizeA(font_size, FLT_MAX, 0.f, begin, end);
    auto offset = [](Align a, float extent) {
        return a == Align::Start ? 0.f : a == Align::Centre ? extent * 0.5f : extent;
    };
    const ImVec2 pos(anchor.x - offset(horizontal, box.x), anchor.y - offset(vertical, box.y));
    painter.AddText(font, font_size, pos, colour, begin, end);
}

std::string fixed_text(float value, int decimals) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return {};
    return std::string(buf, end);
}

} // namespace pv
