#pragma once
// Loading a VST3 module the way a Linux host does: dlopen, ModuleEntry, GetPluginFactory.

#include <string>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"

namespace pv::vst3_host {

class Module {
public:
    // Loads the library and calls its ModuleEntry; `error()` tells why when `loaded()` is false.
    explicit Module(const std::string& path);
    ~Module(); // ModuleExit, then dlclose
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return handle_ != nullptr && entered_; }
    const std::string& error() const { return error_; }

    // A new factory from GetPluginFactory (null when the module is not loaded).
    Steinberg::IPtr<Steinberg::IPluginFactory> factory() const;

    // An exported symbol of the module, or null.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    bool entered_ = false;
    std::string error_;
};

} // namespace pv::vst3_host
