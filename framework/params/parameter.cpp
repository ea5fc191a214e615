#include "framework/params/parameter.h"

#include <algorithm>
#include <bit>

namespace pv {

Parameter::ValuePair Parameter::modulated(ValuePair unmodulated, float offset) const {
    if (offset == 0.0f)
        return unmodulated;
    const float n = std::clamp(unmodulated.normalized + offset, 0.0f, 1.0f);
    return {static_cast<float>(plain_of_normalized(n)), n};
}

// An edit, host automation and a modulation event may write the sources at the same moment, and
// a writer that derived the current pair from sources another writer has since replaced must not
// have the last word: that value would stay until the next change. So each writer stores the pair
// and checks that its sources are still the sources; if not, it derives again. The writer whose
// store is last has then seen the final sources. Sequentially consistent, so that a check which
// misses another writer's source store orders that writer's own store of the pair after this
// one. Lock-free: every retry means another writer got through.
void Parameter::publish_current() {
    for (;;) {
        const uint64_t unmod = unmodulated_.bits();
        const float offset = modulation_.load();
        current_.store(modulated(PairCell::unpack(unmod), offset));
        if (unmodulated_.bits() == unmod &&
            std::bit_cast<uint32_t>(modulation_.load()) == std::bit_cast<uint32_t>(offset))
            break;
    }
    change_count_.fetch_add(1, std::memory_order_release);
}

} // namespace pv
