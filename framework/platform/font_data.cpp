// The three DejaVu faces, assembled into read-only data at build time (no runtime file access: a
// plug-in cannot rely on the fonts installed on the user's system).
#include "framework/platform/fonts.h"

#ifndef PV_FONT_SANS_PATH
#error "PV_FONT_SANS_PATH must name DejaVuSans.ttf"
#endif
#ifndef PV_FONT_MONO_PATH
#error "PV_FONT_MONO_PATH must name DejaVuSansMono.ttf"
#endif
#ifndef PV_FONT_BOLD_PATH
#error "PV_FONT_BOLD_PATH must name DejaVuSans-Bold.ttf"
#endif

#define PV_INCBIN(sym, path)                                                                       \
    __asm__(".section .rodata\n"                                                                   \
            ".balign 16\n"                                                                         \
            ".hidden " #sym "_begin\n"                                                             \
            ".hidden " #sym "_end\n" #sym "_begin:\n"                                              \
            ".incbin \"" path "\"\n" #sym "_end:\n"                                                \
            ".byte 0\n"                                                                            \
            ".previous\n")

PV_INCBIN(pv_font_sans, PV_FONT_SANS_PATH);
PV_INCBIN(pv_font_mono, PV_FONT_MONO_PATH);
PV_INCBIN(pv_font_bold, PV_FONT_BOLD_PATH);

extern "C" const unsigned char pv_font_sans_begin[];
extern "C" const unsigned char pv_font_sans_end[];
extern "C" const unsigned char pv_font_mono_begin[];
extern "C" const unsigned char pv_font_mono_end[];
extern "C" const unsigned char pv_font_bold_begin[];
extern "C" const unsigned char pv_font_bold_end[];

namespace pv::platform {

std::span<const unsigned char> embedded_font_data(FontStyle style) {
    if (style == FontStyle::Monospace)
        return {pv_font_mono_begin, static_cast<size_t>(pv_font_mono_end - pv_font_mono_begin)};
    if (style == FontStyle::Strong)
        return {pv_font_bold_begin, static_cast<size_t>(pv_font_bold_end - pv_font_bold_begin)};
    return {pv_font_sans_begin, static_cast<size_t>(pv_font_sans_end - pv_font_sans_begin)};
}

} // namespace pv::platform
