#pragma once
// The VST3 object of one plug-in instance: component and edit controller at once.

#include <memory>

#include "framework/vst3/binding.h"
#include "pluginterfaces/base/funknown.h"

namespace pv::vst3 {

// A new instance serving `plugin`, with one reference held by the caller.
// `module` outlives every instance: it is the module's own binding.
Steinberg::FUnknown* create_vst3_instance(const ModuleBinding& module,
                                          std::unique_ptr<PluginBinding> plugin);

} // namespace pv::vst3
