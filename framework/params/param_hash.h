#pragma once
// The numeric parameter id that hosts see and store automation under. Any thread; pure.

#include <cstdint>
#include <string_view>

namespace pv {

// h = h * 31 + byte (mod 2^32) over the id's bytes, then the low 31 bits; "" gives 0.
constexpr uint32_t param_hash(std::string_view id) {
    uint32_t h = 0;
    for (char c : id)
        h = h * 31u + static_cast<uint8_t>(c);
    return h & 0x7FFFFFFFu;
}

} // namespace pv
