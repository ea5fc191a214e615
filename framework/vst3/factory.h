#pragma once
// The VST3 plug-in factory of the module: one class, served to hosts as IPluginFactory 1 to 3.

#include "framework/vst3/binding.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace pv::vst3 {

// A new factory with one reference held by the caller.
Steinberg::IPluginFactory3* create_vst3_factory(const ModuleBinding& binding);

// The subcategory list as hosts read it, e.g. "Fx|EQ".
std::string join_vst3_subcategories(std::span<const std::string_view> subcategories);

} // namespace pv::vst3
