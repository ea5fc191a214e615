/*
 * Converts text between UTF-8 and UTF-16 and cuts it to fit fixed buffers. The two copy functions
 * write into a caller's array and end it with a NUL, while utf16_to_utf8 builds a string. Going to
 * UTF-16, decode_utf8 takes the text apart one code point at a time; going back, append_utf8
 * writes each code point out. Malformed input is replaced rather than reported, so no function
 * here returns an error.
 */
#include "framework/vst3/strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pv::vst3 {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at `pos`, advancing it; malformed input gives U+FFFD and one byte.
char32_t decode_utf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return REPLACEMENT;
    }
    // A sequence cut off by the end of the text costs one replacement per byte: E2 82 at the end
    // gives U+FFFD twice, since 82 cannot start a sequence.
    if (pos + len > s.size()) {
        ++pos;
        return REPLACEMENT;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return REPLACEMENT;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. It rejects overlong forms: C0
    // 80 decodes to 0, below the 0x80 that two bytes require.
    static constexpr char32_t MIN_FOR_LEN[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN_FOR_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT;
    }
    pos += len;
    return cp;
}

// Expects a code point of at most 0x10FFFF that is no surrogate; utf16_to_utf8 replaces lone
// surrogates before calling.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

void copy_utf8(std::string_view text, Steinberg::char8* dest, std::size_t capacity) {
    if (dest == nullptr || capacity == 0) {
        return;
    }
    std::size_t n = std::min(text.size(), capacity - 1);
    // Back off to the start of a sequence so the cut leaves valid UTF-8.
    if (n < text.size()) {
        // text[n] is the first byte left out. With 61 C3 A9 and capacity 3, n starts at 2 on A9, a
        // continuation byte, and drops to 1, so just 61 is copied.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

void copy_utf16(std::string_view text, Steinberg::char16* dest, std::size_t capacity) {
    if (dest == nullptr || capacity == 0) {
        return;
    }
    std::size_t out = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = decode_utf8(text, pos);
        if (cp >= 0x10000) {
            // Stops at the first character that does not fit instead of trying shorter ones after
            // it, so the result stays a prefix of the text.
            if (out + 2 > capacity - 1) {
                break;
            }
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            const char32_t v = cp - 0x10000;
            dest[out++] = static_cast<Steinberg::char16>(0xD800 + (v >> 10));
            dest[out++] = static_cast<Steinberg::char16>(0xDC00 + (v & 0x3FF));
        } else {
            if (out + 1 > capacity - 1) {
                break;
            }
            dest[out++] = static_cast<Steinberg::char16>(cp);
        }
    }
    dest[out] = 0;
}

std::string utf16_to_utf8(const Steinberg::char16* text, std::size_t max_units) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (std::size_t i = 0; i < max_units && text[i] != 0; ++i) {
        const char32_t u = static_cast<char16_t>(text[i]);
        // The bound on i + 1 keeps the look-ahead inside max_units. D83D DE00 joins to U+1F600,
        // and the extra ++i skips the low half.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < max_units) {
            const char32_t lo = static_cast<char16_t>(text[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT : u);
    }
    return out;
}

} // namespace pv::vst3
