#pragma once
// The plug-in object's shared float cells as the editor holds them; each is read with one
// relaxed load.

#include <array>
#include <atomic>
#include <memory>

namespace pv {

using SharedF32 = std::shared_ptr<std::atomic<float>>;
using SharedDynGains = std::shared_ptr<std::array<std::atomic<float>, 8>>;

} // namespace pv
