#include "src/editor/band_card.h"

#include "framework/params/format.h"
#include "src/editor/draw_helpers.h"
#include "src/editor/knob.h"
#include "src/editor/param_edits.h"
#include "src/editor/row_layout.h"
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
constexpr float SEPARATOR_ROOM = 6.f; // the toolkit's default separator
constexpr float TYPED_FREQ_WIDTH = 64.f;
constexpr float MIN_FREQ = 20.f;
constexpr float MAX_FREQ = 20000.f;

const ImVec2 LEFT_COLUMN{124.f, 82.f};
const ImVec2 RIGHT_COLUMN{178.f, 86.f};

// A column region in the card's row: its requested size is the least it takes, so that no text
// is ever cut off; the row leaves room for whatever it takes beyond.
template <typename Fn>
void column_region(Row& row, ImVec2 size, Fn&& content) {
    row.next(size);
    ImGui::BeginGroup();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    content();
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(size);
    ImGui::EndGroup();
    row.space(std::max(0.f, ImGui::GetItemRectSize().x - size.x));
}

struct KnobCell {
    const char* id; // of the cell's child region
    ImVec2 size;
    const FloatParameter& param;
    float knob_size;
    ImU32 colour;
    const char* caption;
};

// A knob cell: an exact child region in which knob_cell centres the knob.
void knob_region(Row& row, const KnobCell& cell, ParamEdits& edits) {
    row.next(cell.size);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginChild(cell.id, cell.size, false, flags))
        knob_cell(cell.param, cell.knob_size, edits, cell.colour, cell.caption);
    ImGui::EndChild();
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
    Row row =
        Row::from_cursor(Row::Direction::LeftToRight, ImGui::GetTextLineHeight(), LEFT_COLUMN.x);
    row.label(title, LabelStyle{platform::BODY_TEXT_SIZE, colour});
    const bool soloed = band.solo.plain();
    if (row.selectable(soloed ? "SOLO###solo" : "Solo###solo", soloed)) {
        // Solo is exclusive: the others that are on go off first, in band order.
        for (std::size_t i = 0; i < params.bands.size(); ++i)
            if (i != band_index && params.bands[i].solo.plain())
                edits.set_on(params.bands[i].solo, false);
        edits.set_on(band.solo, !soloed);
    }
    row.finish();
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
        hover_text("Click to type an exact frequency in Hz");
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
    if (ImGui::Selectable((text + "###slope").c_str(), steep, ImGuiSelectableFlags_None,
                          selectable_size(text.c_str())))
        edits.set_index(band.slope, steep ? 0 : 1);
}

// A row of selectable labels, the variants' names; a click sends its index, also the one set.
void choice_row(const EnumParameter& param, ParamEdits& edits) {
    Row row =
        Row::from_cursor(Row::Direction::LeftToRight, ImGui::GetTextLineHeight(), RIGHT_COLUMN.x);
    for (int32_t k = 0; k < param.variant_count(); ++k) {
        const std::string text(param.variants()[static_cast<std::size_t>(k)].display_name);
        if (row.selectable(text.c_str(), param.plain() == k))
            edits.set_index(param, k);
    }
    row.finish();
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
    vertical_space(4.f);
    shape_combo(band, colour, edits);
    frequency_control(band, params, edits, state);
    const int32_t shape = band.shape.plain();
    if (shape == static_cast<int32_t>(BandShape::LowCut) ||
        shape == static_cast<int32_t>(BandShape::HighCut)) {
        vertical_space(2.f);
        slope_toggle(band, edits);
    }
}

void band_card_modes(const BandParams& band, ParamEdits& edits, EditorState& state) {
    stereo_mode_row(band, edits);
    vertical_space(3.f);
    split_mode_row(band, edits);
    vertical_space(4.f);
    if (ImGui::Button("\u00D7 Delete Band")) {
        switch_off(edits, band);
        state.selected_band.reset();
    }
}

void band_card_main_scope(Row& row, ImU32 colour, std::size_t band_index, const BandParams& band,
                          const EqParams& params, ParamEdits& edits, EditorState& state) {
    column_region(row, LEFT_COLUMN,
                  [&] { band_card_main(colour, band_index, band, params, edits, state); });
}

void band_card_modes_scope(Row& row, const BandParams& band, ParamEdits& edits,
                           EditorState& state) {
    column_region(row, RIGHT_COLUMN, [&] { band_card_modes(band, edits, state); });
}

void band_card(ImU32 colour, std::size_t band_index, const BandParams& band, const EqParams& params,
               ParamEdits& edits, EditorState& state) {
    // GAIN is the largest; DYN keeps its own colour.
    const KnobCell cells[] = {{"##freq_cell", {62.f, 74.f}, band.freq, 40.f, colour, "FREQ"},
                              {"##gain_cell", {68.f, 80.f}, band.gain, 46.f, colour, "GAIN"},
                              {"##q_cell", {62.f, 74.f}, band.q, 40.f, colour, "Q"},
                              {"##dyn_cell", {62.f, 70.f}, band.dyn, 36.f, DYN_COLOUR, "DYN"}};
    // The row is as wide as its items ask; the right column is the tallest.
    float width = LEFT_COLUMN.x + 2.f * SEPARATOR_ROOM + RIGHT_COLUMN.x;
    for (const KnobCell& c : cells)
        width += c.size.x;
    width += 7.f * ImGui::GetStyle().ItemSpacing.x;
    Row row = Row::from_cursor(Row::Direction::LeftToRight, RIGHT_COLUMN.y, width);
    band_card_main_scope(row, colour, band_index, band, params, edits, state);
    row.separator(SEPARATOR_ROOM);
    for (const KnobCell& c : cells)
        knob_region(row, c, edits);
    row.separator(SEPARATOR_ROOM);
    band_card_modes_scope(row, band, edits, state);
    row.finish();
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
