#pragma once
// Handing a host block's IParameterChanges to the processing driver.

#include "framework/params/listing.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace pv {
class ProcessDriver;
}

namespace pv::vst3 {

// Pushes every point of every queue as a timed value event at its sample offset; the driver
// orders them by offset and keeps equal offsets in push order, so the queues come out merged in
// time order. A queue whose offsets go backwards is read as if each point came no earlier than
// the one before it, so its last point is always the value the block ends with. Queues of ids
// that name no parameter are skipped. Audio thread; allocates nothing.
void push_parameter_changes(Steinberg::Vst::IParameterChanges* changes, const ParamListing& listing,
                            ProcessDriver& driver);

} // namespace pv::vst3
