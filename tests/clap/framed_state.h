#pragma once
// A state document as the plug-in's CLAP state is stored: its length in eight little-endian
// bytes, then the document.

#include "tools/clap_host/host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pv::test {

// A stream of the framed document that hands out at most `chunk` bytes a read.
inline clap_host::MemoryIStream framed(const std::string& document, size_t chunk = SIZE_MAX) {
    std::vector<uint8_t> bytes(8);
    const uint64_t n = document.size();
    for (size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(n >> (8 * i));
    bytes.insert(bytes.end(), document.begin(), document.end());
    return clap_host::MemoryIStream(std::move(bytes), chunk);
}

} // namespace pv::test
