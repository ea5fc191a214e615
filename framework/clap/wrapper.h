#pragma once
// The CLAP plug-in record around a PluginBinding: lifecycle, processing, parameters, ports,
// state and the host's side of the parameter-edit context. Knows the standard, not the plug-in.

#include "framework/clap/abi.h"
#include "framework/clap/binding.h"

#include <memory>

namespace pv::clap {

// A new instance for create_plugin. The record, the wrapper and the binding are freed by
// clap_plugin.destroy. `descriptor` must outlive the instance; null host or binding: null.
const clap_plugin* create_plugin_instance(const clap_host* host,
                                          const clap_plugin_descriptor* descriptor,
                                          std::unique_ptr<PluginBinding> binding);

} // namespace pv::clap
