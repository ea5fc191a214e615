#include "framework/platform/fonts.h"

#include <cmath>
#include <cstdio>
#include <imgui.h>
#include <span>

namespace pv::platform {

namespace {

// Basic Latin and Latin-1 Supplement: "·" and "×" are in the editor's texts.
constexpr ImWchar LATIN1_RANGES[] = {0x0020, 0x00FF, 0};

std::span<const float> sizes_of(FontStyle style) {
    if (style == FontStyle::Strong)
        return STRONG_FONT_SIZES;
    return FONT_SIZES;
}

// Atlas order after the default font: proportional sizes, monospace sizes, strong sizes.
constexpr int FONT_COUNT =
    1 + 2 * static_cast<int>(FONT_SIZES.size()) + static_cast<int>(STRONG_FONT_SIZES.size());

constexpr int font_index(FontStyle style, size_t size_index) {
    return static_cast<int>(style) * static_cast<int>(FONT_SIZES.size()) +
           static_cast<int>(size_index);
}

size_t nearest_size_index(std::span<const float> sizes, float size) {
    size_t best = 0;
    for (size_t i = 1; i < sizes.size(); ++i)
        if (std::fabs(sizes[i] - size) < std::fabs(sizes[best] - size))
            best = i;
    return best;
}

const char* face_name(FontStyle style) {
    switch (style) {
    case FontStyle::Monospace:
        return "DejaVu Sans Mono";
    case FontStyle::Strong:
        return "DejaVu Sans Bold";
    case FontStyle::Proportional:
        break;
    }
    return "DejaVu Sans";
}

} // namespace

bool add_editor_fonts(ImFontAtlas& atlas, float scale) {
    if (atlas.Fonts.Size != 0 || !(scale > 0.f))
        return false;
    // The body font goes first so that it is the atlas default (Fonts[0]); the table order
    // below is restored by editor_font's index, which skips over it.
    const size_t body = nearest_size_index(FONT_SIZES, BODY_TEXT_SIZE);
    auto add = [&](FontStyle style, size_t i) {
        std::span<const unsigned char> data = embedded_font_data(style);
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false; // static data, never freed
        const float size = sizes_of(style)[i];
        std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.1f", face_name(style),
                      static_cast<double>(size));
        // ImGui only reads the data, but its signature takes a mutable pointer.
        void* bytes = const_cast<unsigned char*>(data.data());
        ImFont* font = atlas.AddFontFromMemoryTTF(bytes, static_cast<int>(data.size()),
                                                  size * scale, &cfg, LATIN1_RANGES);
        if (font)
            font->Scale = 1.f / scale; // sizes stay in points whatever the rasterisation scale
        return font != nullptr;
    };
    if (!add(FontStyle::Proportional, body))
        return false;
    for (FontStyle style : {FontStyle::Proportional, FontStyle::Monospace, FontStyle::Strong})
        for (size_t i = 0; i < sizes_of(style).size(); ++i)
            if (!add(style, i))
                return false;
    return atlas.Build();
}

ImFont* editor_font(FontStyle style, float size) {
    if (ImGui::GetCurrentContext() == nullptr)
        return nullptr;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const int index = 1 + font_index(style, nearest_size_index(sizes_of(style), size));
    if (atlas == nullptr || atlas->Fonts.Size != FONT_COUNT)
        return nullptr;
    return atlas->Fonts[index];
}

} // namespace pv::platform
