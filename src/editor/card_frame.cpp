#include "src/editor/card_frame.h"

#include "src/editor/band_card.h"
#include "src/editor/draw_helpers.h"
#include "src/params.h"

namespace pv {

ImVec2 card_anchor(ImVec2 window_size) {
    return {window_size.x * 0.5f + CARD_ANCHOR_DX, window_size.y + CARD_ANCHOR_DY};
}

void show_band_card_frame(EditorState& state, const EqParams& params,
                          gui::ParamEditContext& edits) {
    if (!state.selected_band || *state.selected_band >= params.bands.size())
        return;
    const std::size_t band = *state.selected_band;
    const BandParams& b = params.bands[band];
    if (!b.en.plain())
        return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 anchor = card_anchor(viewport->Size);
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + anchor.x, viewport->Pos.y + anchor.y),
                            ImGuiCond_Always, ImVec2(0.5f, 1.f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, rgba(24, 27, 34, 242));
    ImGui::PushStyleColor(ImGuiCol_Border, rgb(65, 72, 85));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.f, 8.f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    const bool open = ImGui::Begin(CARD_AREA_ID, nullptr, flags);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (open)
        show_band_card(band_colour(b.mode.plain()), band, b, params, edits, state);
    ImGui::End();
}

} // namespace pv
