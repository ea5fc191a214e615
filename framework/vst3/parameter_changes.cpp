#include "framework/vst3/parameter_changes.h"

#include <algorithm>

#include "framework/process/driver.h"

namespace pv::vst3 {

using namespace Steinberg;

void push_parameter_changes(Vst::IParameterChanges* changes, const ParamListing& listing,
                            ProcessDriver& driver) {
    if (changes == nullptr) {
        return;
    }
    const int32 queue_count = changes->getParameterCount();
    for (int32 q = 0; q < queue_count; ++q) {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) {
            continue;
        }
        const std::ptrdiff_t position = listing.index_of(queue->getParameterId());
        if (position < 0) {
            continue;
        }
        const int32 points = queue->getPointCount();
        int32 earliest = 0;
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk) {
                continue;
            }
            earliest = std::max(earliest, offset);
            // Clamped while still a double: a value beyond float's range would otherwise turn
            // into an infinity (or undefined behaviour) instead of the end of the range.
            driver.push_event(ParamEvent{static_cast<uint32_t>(earliest),
                                         static_cast<uint32_t>(position), ParamEventKind::value,
                                         static_cast<float>(std::clamp(value, 0.0, 1.0))});
        }
    }
}

} // namespace pv::vst3
