#include "src/params_hosts.h"

#include <string>
#include <vector>

#include "src/params.h"

namespace pv {

int32_t band_unit_id(int band_number) {
    return band_number;
}

std::span<const Vst3UnitInfo> eq_vst3_units() {
    // Named like the band groups, so that vst3_unit_of finds a band parameter's unit.
    static const std::vector<Vst3UnitInfo> units = [] {
        std::vector<Vst3UnitInfo> u;
        for (int n = 1; n <= kBandCount; ++n)
            u.push_back({band_unit_id(n), kVst3RootUnitId, "Band " + std::to_string(n),
                         kVst3NoProgramListId});
        return u;
    }();
    return units;
}

} // namespace pv
