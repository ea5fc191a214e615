#include "src/editor/resonance_panel.h"

#include "src/editor/draw_helpers.h"
#include "src/editor/surgical_cut.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>

namespace pv {

namespace {

const LabelStyle TITLE_STYLE{
    .size = 11.f, .colour = rgb(225, 230, 240), .font = platform::FontStyle::Strong};
const LabelStyle NOTE_STYLE{
    .size = 10.5f, .colour = rgb(245, 185, 65), .font = platform::FontStyle::Monospace};
const LabelStyle STATS_STYLE{.size = 10.f, .colour = rgb(145, 154, 168)};

constexpr ImU32 CARD_FILL = rgb(24, 27, 35);
constexpr ImU32 CARD_STROKE = rgb(42, 48, 60);
constexpr float CARD_ROUNDING = 5.f;
const ImVec2 CARD_MARGIN(8.f, 6.f); // left and right, top and bottom

// A horizontal separator line in the middle of `spacing` points of the vertical layout.
void separator_line(float spacing) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, spacing));
    const float y = std::floor(at.y + spacing * 0.5f);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, y), ImVec2(at.x + width, y + 1.f),
                                              ImGui::GetColorU32(ImGuiCol_Separator));
}

// A framed card over the layout's width, its content inside the card's margins.
template <class Content>
void card(Content&& content) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The frame goes under the content, which is drawn first to learn its height.
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(min.x + CARD_MARGIN.x, min.y + CARD_MARGIN.y));
    ImGui::BeginGroup();
    content();
    ImGui::EndGroup();
    const ImVec2 max(min.x + width, ImGui::GetItemRectMax().y + CARD_MARGIN.y);
    painter->ChannelsSetCurrent(0);
    painter->AddRectFilled(min, max, CARD_FILL, CARD_ROUNDING);
    painter->AddRect(min, max, CARD_STROKE, CARD_ROUNDING, 0, 1.f);
    painter->ChannelsMerge();
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
}

} // namespace

std::string resonance_title(const ResonancePeak& peak, std::size_t position) {
    std::string text = std::to_string(position + 1) + ". ";
    if (peak.freq_hz >= 1000.f)
        return text + fixed_text(peak.freq_hz / 1000.f, 2) + " kHz";
    return text + fixed_text(peak.freq_hz, 0) + " Hz";
}

std::string resonance_stats(const ResonancePeak& peak) {
    return "+" + fixed_text(peak.prominence_db, 1) + " dB  (" +
           fixed_text(peak.persistence * 100.f, 0) + "%)";
}

void resonance_panel(const std::vector<ResonancePeak>& resonances,
                     std::optional<std::size_t>& selected_band, const EqParams& params,
                     gui::ParamEditContext& edits) {
    label("Resonance Scan",
          {.size = 12.5f, .colour = rgb(245, 185, 65), .font = platform::FontStyle::Strong});
    label("Ranked by prominence & persistence", {.size = 10.f, .colour = rgb(130, 138, 152)});
    separator_line(6.f);
    if (resonances.empty()) {
        vertical_space(12.f);
        // Wider than the panel: it wraps at the panel's margin.
        ImGui::PushTextWrapPos(0.f);
        label("Play audio to detect persistent resonances...",
              {.size = 11.f, .colour = rgb(120, 128, 142)});
        ImGui::PopTextWrapPos();
        return;
    }
    for (std::size_t i = 0; i < resonances.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        card([&] { resonance_row(resonances[i], i, params, edits, selected_band); });
        ImGui::PopID();
        vertical_space(4.f);
    }
}

void resonance_row(const ResonancePeak& peak, std::size_t position, const EqParams& params,
                   gui::ParamEditContext& edits, std::optional<std::size_t>& selected_band) {
    // The content region ends at the panel's margin; the card's own right margin lies inside it.
    const float width = std::max(ImGui::GetContentRegionAvail().x - CARD_MARGIN.x, 1.f);
    const std::string title = resonance_title(peak, position);
    const float title_height =
        std::max(label_size(title, TITLE_STYLE).y, label_size(peak.note, NOTE_STYLE).y);
    Row title_row = Row::from_cursor(Row::Direction::LeftToRight, title_height, width);
    resonance_row_title(title_row, peak, position);
    title_row.finish();

    const float stats_height =
        std::max(label_size(resonance_stats(peak), STATS_STYLE).y, button_size("Cut").y);
    Row stats_row = Row::from_cursor(Row::Direction::LeftToRight, stats_height, width);
    resonance_row_stats(stats_row, peak, params, edits, selected_band);
    stats_row.finish();
}

void resonance_row_title(Row& row, const ResonancePeak& peak, std::size_t position) {
    row.label(resonance_title(peak, position), TITLE_STYLE);
    row.label(peak.note, NOTE_STYLE);
}

void resonance_row_stats(Row& row, const ResonancePeak& peak, const EqParams& params,
                         gui::ParamEditContext& edits, std::optional<std::size_t>& selected_band) {
    row.label(resonance_stats(peak), STATS_STYLE);
    Row rest = row.rest_from_right();
    resonance_cut_button(rest, params, edits, peak, selected_band);
}

void resonance_cut_button(Row& row, const EqParams& params, gui::ParamEditContext& edits,
                          const ResonancePeak& peak, std::optional<std::size_t>& selected_band) {
    if (!row.button("Cut"))
        return;
    const std::optional<std::size_t> band = first_free_band(params);
    if (!band)
        return;
    place_cut(params, edits, *band, peak.freq_hz, peak.q);
    selected_band = *band;
}

} // namespace pv
