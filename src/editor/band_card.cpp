#include "src/editor/band_card.h"

#include "framework/params/format.h"
#include "src/editor/draw_helpers.h"
#include "src/editor/knob.h"
#include "src/editor/param_edits.h"
#include "src/editor/shape_selector.h"
#include "src/editor/undo.h"
#include "src/params.h"
#include "src/spectrum/note_name.h"

#include <algorithm>
#include <imgui_stdlib.h>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

namespace {

// The DYN knob keeps its own colour whatever the band's stereo mode.
constexpr ImU32 DYN_COLOUR = rgb(250, 204, 21);
constexpr float CARD_ROW_HEIGHT = 86.f; // the tallest region, the right column
constexpr float SEPARATOR_ROOM = 6.f;
constexpr float TYPED_FREQ_WIDTH = 64.f;
constexpr float MIN_FREQ = 20.f;
constexpr float MAX_FREQ = 20000.f;

// ImGui has no vertically centred row: each item goes to the row's top plus half of the height
// it leaves, the item spacing to the right of the one before.
class CentredRow {
public:
    explicit CentredRow(float height)
        : origin_(ImGui::GetCursorScreenPos()), height_(height), x_(origin_.x) {}

    void place(float item_height) const {
        ImGui::SetCursorScreenPos(ImVec2(x_, origin_.y + (height_ - item_height) * 0.5f));
    }
    void advance() { x_ = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x; }
    // The row as one item of its full height, so that the layout goes on below it.
    void end() const {
        ImGui::SetCursorScreenPos(origin_);
        ImGui::Dummy(
            ImVec2(std::max(0.f, x_ - ImGui::GetStyle().ItemSpacing.x - origin_.x), height_));
    }

private:
    ImVec2 origin_;
    float height_;
    float x_;
};

// A column region: its size is the least it takes, so that no text is ever cut off.
template <typename Fn>
void column_region(ImVec2 size, Fn&& content) {
    ImGui::BeginGroup();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    content();
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(size);
    ImGui::EndGroup();
}

// The toolkit's separator line, vertical, in the middle of its room.
void vertical_separator(float height) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(SEPARATOR_ROOM, height));
    const float x = p.x + SEPARATOR_ROOM * 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, p.y), ImVec2(x, p.y + height),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
}

// A knob cell: an exact child region in which knob_cell centres the knob.
void knob_region(const char* id, ImVec2 size, const FloatParameter& param, float knob_size,
                 ParamEdits& edits, ImU32 colour, std::string_view caption) {
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginChild(id, size, false, flags))
        knob_cell(param, knob_size, edits, colour, caption);
    ImGui::EndChild();
}

// A selectable label as wide as its text, so that labels side by side each take their own
// clicks. Text after "###" is the id only.
bool selectable_label(const std::string& label, bool selected) {
    return ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_None,
                             ImGui::CalcTextSize(label.c_str(), nullptr, true));
}

// The typed frequency's number: an optional sign, digits with an optional point, an optional
// exponent; also inf and infinity in any letter case. NaN and anything else does not read.
std::optional<float> read_typed_number(std::string_view text) {
    text = trim_text(text);
    std::string_view word = text;
    const bool negative = !word.empty() && word.front() == '-';
    if (!word.empty() && (word.front() == '-' || word.front() == '+'))
        word.remove_prefix(1);
    if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity"))
        return negative ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
    return parse_float_text(text);
}

void commit_typed_frequency(const BandParams& band, const EqParams& params, ParamEdits& edits,
                            EditorState& state) {
    if (const std::optional<float> hz = read_typed_number(state.freq_text)) {
        push_undo(state, params);
        edits.set_plain(band.freq, std::clamp(*hz, MIN_FREQ, MAX_FREQ));
    }
    state.freq_editing = false;
}

void band_header(ImU32 colour, std::size_t band_index, const BandParams& band,
                 const EqParams& params, ParamEdits& edits) {
    const std::string title =
        "Band " + std::to_string(band_index + 1) + " \u00B7 " + note_name(band.freq.plain());
    label(title, LabelStyle{platform::BODY_TEXT_SIZE, colour});
    ImGui::SameLine();
    const bool soloed = band.solo.plain();
    if (selectable_label(soloed ? "SOLO###solo" : "Solo###solo", soloed)) {
        // Solo is exclusive: the others that are on go off first, in band order.
        for (std::size_t i = 0; i < params.bands.size(); ++i)
            if (i != band_index && params.bands[i].solo.plain())
                edits.set_on(params.bands[i].solo, false);
        edits.set_on(band.solo, !soloed);
    }
}

void frequency_control(const BandParams& band, const EqParams& params, ParamEdits& edits,
                       EditorState& state) {
    if (!state.freq_editing) {
        const float hz = band.freq.plain();
        // A fixed id: the text follows the frequency, a click must not lose its button.
        const std::string text = fixed_text(hz, 0) + " Hz###freq_button";
        if (ImGui::SmallButton(text.c_str())) {
            state.freq_text = fixed_text(hz, 1);
            state.freq_editing = true;
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Click to type an exact frequency in Hz");
        return;
    }
    ImGui::SetNextItemWidth(TYPED_FREQ_WIDTH);
    ImGui::InputTextWithHint("##freq_text", "Hz", &state.freq_text);
    if (ImGui::IsItemDeactivated() || enter_pressed())
        commit_typed_frequency(band, params, edits, state);
}

void slope_toggle(const BandParams& band, ParamEdits& edits) {
    const int32_t index = band.slope.plain();
    const bool steep = index == static_cast<int32_t>(BandSlope::Slope24Db);
    const std::string text = std::string(band.slope.variants()[steep ? 1 : 0].display_name);
    if (selectable_label(text + "###slope", steep))
        edits.set_index(band.slope, steep ? 0 : 1);
}

// Three selectable labels, the variants' names; a click sends its index, also the one set.
void choice_row(const EnumParameter& param, ParamEdits& edits) {
    for (int32_t k = 0; k < param.variant_count(); ++k) {
        if (k > 0)
            ImGui::SameLine();
        const std::string text(param.variants()[static_cast<std::size_t>(k)].display_name);
        if (selectable_label(text, param.plain() == k))
            edits.set_index(param, k);
    }
}

void stereo_mode_row(const BandParams& band, ParamEdits& edits) {
    choice_row(band.mode, edits);
}

void split_mode_row(const BandParams& band, ParamEdits& edits) {
    choice_row(band.split, edits);
}

void band_card_main(ImU32 colour, std::size_t band_index, const BandParams& band,
                    const EqParams& params, ParamEdits& edits, EditorState& state) {
    band_header(colour, band_index, band, params, edits);
    ImGui::Dummy(ImVec2(0.f, 4.f));
    shape_combo(band, colour, edits);
    frequency_control(band, params, edits, state);
    const int32_t shape = band.shape.plain();
    if (shape == static_cast<int32_t>(BandShape::LowCut) ||
        shape == static_cast<int32_t>(BandShape::HighCut)) {
        ImGui::Dummy(ImVec2(0.f, 2.f));
        slope_toggle(band, edits);
    }
}

void band_card_modes(const BandParams& band, ParamEdits& edits, EditorState& state) {
    stereo_mode_row(band, edits);
    ImGui::Dummy(ImVec2(0.f, 3.f));
    split_mode_row(band, edits);
    ImGui::Dummy(ImVec2(0.f, 4.f));
    if (ImGui::Button("\u00D7 Delete Band")) {
        edits.set_on(band.solo, false);
        edits.set_on(band.en, false);
        state.selected_band.reset();
    }
}

void band_card_main_scope(ImU32 colour, std::size_t band_index, const BandParams& band,
                          const EqParams& params, ParamEdits& edits, EditorState& state) {
    column_region(ImVec2(124.f, 82.f),
                  [&] { band_card_main(colour, band_index, band, params, edits, state); });
}

void band_card_modes_scope(const BandParams& band, ParamEdits& edits, EditorState& state) {
    column_region(ImVec2(178.f, 86.f), [&] { band_card_modes(band, edits, state); });
}

void band_card(ImU32 colour, std::size_t band_index, const BandParams& band, const EqParams& params,
               ParamEdits& edits, EditorState& state) {
    CentredRow row(CARD_ROW_HEIGHT);
    row.place(82.f);
    band_card_main_scope(colour, band_index, band, params, edits, state);
    row.advance();
    row.place(CARD_ROW_HEIGHT);
    vertical_separator(CARD_ROW_HEIGHT);
    row.advance();
    struct Cell {
        const char* id;
        ImVec2 size;
        const FloatParameter& param;
        float knob_size;
        ImU32 colour;
        const char* caption;
    };
    // GAIN is the largest.
    const Cell cells[] = {{"##freq_cell", {62.f, 74.f}, band.freq, 40.f, colour, "FREQ"},
                          {"##gain_cell", {68.f, 80.f}, band.gain, 46.f, colour, "GAIN"},
                          {"##q_cell", {62.f, 74.f}, band.q, 40.f, colour, "Q"},
                          {"##dyn_cell", {62.f, 70.f}, band.dyn, 36.f, DYN_COLOUR, "DYN"}};
    for (const Cell& c : cells) {
        row.place(c.size.y);
        knob_region(c.id, c.size, c.param, c.knob_size, edits, c.colour, c.caption);
        row.advance();
    }
    row.place(CARD_ROW_HEIGHT);
    vertical_separator(CARD_ROW_HEIGHT);
    row.advance();
    row.place(86.f);
    band_card_modes_scope(band, edits, state);
    row.advance();
    row.end();
}

} // namespace

void show_band_card(ImU32 colour, std::size_t band_index, const BandParams& band,
                    const EqParams& params, gui::ParamEditContext& edits, EditorState& state) {
    ParamEdits e(edits, params);
    band_card(colour, band_index, band, params, e, state);
}

bool enter_pressed() {
    // The keypad's Enter is the same key to the user.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), true) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), true);
}

} // namespace pv
