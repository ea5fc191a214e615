#include "tools/vst3_host/module.h"

#include "tools/plugin_dlopen.h"

#include <dlfcn.h>

namespace pv::vst3_host {

using namespace Steinberg;

namespace {
using EntryFn = bool (*)(void*);
using ExitFn = bool (*)();
using FactoryFn = IPluginFactory* (*)();
} // namespace

Module::Module(const std::string& path) {
    handle_ = dlopen(path.c_str(), tools::PLUGIN_DLOPEN_FLAGS);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = why != nullptr ? why : "dlopen failed";
        return;
    }
    auto entry = reinterpret_cast<EntryFn>(symbol("ModuleEntry"));
    if (entry == nullptr) {
        error_ = "no ModuleEntry";
        return;
    }
    entered_ = entry(handle_);
    if (!entered_) {
        error_ = "ModuleEntry answered false";
    }
}

Module::~Module() {
    if (handle_ == nullptr) {
        return;
    }
    if (entered_) {
        if (auto exit = reinterpret_cast<ExitFn>(symbol("ModuleExit"))) {
            exit();
        }
    }
    dlclose(handle_);
}

void* Module::symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

IPtr<IPluginFactory> Module::factory() const {
    if (!loaded()) {
        return {};
    }
    auto get = reinterpret_cast<FactoryFn>(symbol("GetPluginFactory"));
    if (get == nullptr) {
        return {};
    }
    // Takes over the reference GetPluginFactory returned. Callers must drop it before the Module
    // is destroyed, as that may unload its code.
    return owned(get());
}

} // namespace pv::vst3_host
