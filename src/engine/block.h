#pragma once
// Block processing: the plug-in's audio path for one piece of a host block.

#include <cstdint>

namespace pv {

struct EqPlugin;

enum class ProcessStatus : std::uint8_t { normal };

// Audio thread, under the plug-in lock, flush-to-zero on (the framework's duty). Processes
// `frames` samples of the first one or two of `channels` in place; with no channels the
// parameters and controls still advance. Every call starts a fresh 32-sample control grid.
// Allocates nothing, locks nothing, cannot fail.
ProcessStatus process_block(EqPlugin& plugin, float* const* channels, std::uint32_t channel_count,
                            std::uint32_t frames) noexcept;

inline constexpr std::uint32_t CONTROL_INTERVAL = 32;

} // namespace pv
