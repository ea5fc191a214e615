#pragma once
// Small pieces that the editor's panels and widgets share: colours, labels in the editor's
// fonts, text painted at an anchor, and number texts. Editor thread, inside a frame.

#include "framework/platform/fonts.h"

#include <cstdint>
#include <imgui.h>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// Colours are given with 8-bit channels and an unmultiplied alpha.
constexpr ImU32 rgb(int r, int g, int b) {
    return IM_COL32(r, g, b, 255);
}
constexpr ImU32 rgba(int r, int g, int b, int a) {
    return IM_COL32(r, g, b, a);
}

// A band's colour by its StereoMode index: Stereo (and any other index) amber, Mid green, Side
// blue; all opaque. The graph, the band card and its knobs use it.
ImU32 band_colour(int32_t mode_index);

struct LabelStyle {
    float size = platform::BODY_TEXT_SIZE;
    std::optional<ImU32> colour; // the theme's text colour when absent
    platform::FontStyle font = platform::FontStyle::Proportional; // Strong: the bold face
};

// The editor font of that style nearest to the size (nullptr without the editor's atlas).
ImFont* label_font(const LabelStyle& style);
// A label in the current layout, in that font.
void label(std::string_view text, const LabelStyle& style = {});

enum class Align { Start, Centre, End };

// Text painted with its box placed on `anchor` by the two alignments.
void paint_text(ImDrawList& painter, ImVec2 anchor, Align horizontal, Align vertical,
                std::string_view text, float size, ImU32 colour,
                platform::FontStyle font = platform::FontStyle::Monospace);

// `value` with `decimals` decimals, the nearest such text, whatever the process locale ("{:.1}").
std::string fixed_text(float value, int decimals);

} // namespace pv
