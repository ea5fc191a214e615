#pragma once
// Copying UTF-8 texts into the fixed fields that VST3 hands to hosts.

#include <cstddef>
#include <string>
#include <string_view>

#include "pluginterfaces/base/ftypes.h"

namespace pv::vst3 {

// Copies at most `capacity - 1` bytes and a NUL; a cut never splits a UTF-8 sequence.
void copy_utf8(std::string_view text, Steinberg::char8* dest, std::size_t capacity);

// Converts to UTF-16 with at most `capacity - 1` code units and a NUL; a cut never splits a
// surrogate pair, and malformed bytes become U+FFFD.
void copy_utf16(std::string_view text, Steinberg::char16* dest, std::size_t capacity);

// Converts a NUL-terminated UTF-16 text of at most `max_units` code units to UTF-8; unpaired
// surrogates become U+FFFD.
std::string utf16_to_utf8(const Steinberg::char16* text, std::size_t max_units);

} // namespace pv::vst3
