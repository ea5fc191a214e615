#pragma once
// The editor's fonts: DejaVu Sans (proportional) and DejaVu Sans Mono, embedded into the library
// and added to an ImGui atlas at every text size the editor draws, and DejaVu Sans Bold for
// strong (emphasised) labels at the sizes those use. ImGui has no bold flag: strong text is a
// font of its own.

#include <array>
#include <cstddef>
#include <span>

struct ImFont;
struct ImFontAtlas;

namespace pv::platform {

enum class FontStyle { Proportional = 0, Monospace = 1, Strong = 2 };

// Point sizes that the editor's labels use; 12.5 is the body text.
inline constexpr std::array<float, 8> FONT_SIZES = {8.5f, 9.5f,  10.f, 10.5f,
                                                    11.f, 12.5f, 13.f, 17.f};
inline constexpr float BODY_TEXT_SIZE = 12.5f;
// Point sizes of the strong labels (the resonance panel's header and row titles).
inline constexpr std::array<float, 2> STRONG_FONT_SIZES = {11.f, 12.5f};

std::span<const unsigned char> embedded_font_data(FontStyle style);

// Fills an empty atlas with the two plain styles at every size and the strong one at its sizes,
// rasterised at `scale` pixels per point (the host's scale factor), Latin-1 included. The first
// font added, the body proportional one, becomes the atlas default. Returns false when the atlas
// was not empty or a font failed.
bool add_editor_fonts(ImFontAtlas& atlas, float scale);

// The font of that style nearest to `size` from the current ImGui context's atlas, which
// add_editor_fonts must have filled; nullptr otherwise.
ImFont* editor_font(FontStyle style, float size);

} // namespace pv::platform
