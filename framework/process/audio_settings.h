#pragma once
// The host's processing set-up as the framework records it. It exists from the first CLAP
// activation or VST3 setupProcessing on and is never removed again (deactivation keeps it); its
// presence decides whether parameter changes glide and whether a state load re-prepares.

#include <cstdint>

namespace pv {

enum class ProcessMode : uint8_t { realtime, offline };

struct AudioSettings {
    float sample_rate = 0.0f; // the host's rate rounded once to single precision
    uint32_t min_block_size = 0;
    uint32_t max_block_size = 0;
    ProcessMode process_mode = ProcessMode::realtime;

    bool operator==(const AudioSettings&) const = default;
};

} // namespace pv
