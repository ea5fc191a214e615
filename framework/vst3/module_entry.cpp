// The module's exported entries. Linux hosts call ModuleEntry / ModuleExit; InitDll / ExitDll
// are the Windows names of the same pair and are exported as well.

#include "framework/vst3/binding.h"
#include "framework/vst3/factory.h"

#define PV_VST3_EXPORT extern "C" __attribute__((visibility("default")))

PV_VST3_EXPORT bool ModuleEntry(void* /*shared_library_handle*/) {
    return pv::vst3::module_binding().init();
}

PV_VST3_EXPORT bool ModuleExit() {
    if (pv::vst3::module_binding().deinit != nullptr) {
        pv::vst3::module_binding().deinit();
    }
    return true;
}

PV_VST3_EXPORT bool InitDll() {
    return ModuleEntry(nullptr);
}

PV_VST3_EXPORT bool ExitDll() {
    return ModuleExit();
}

PV_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory() {
    return pv::vst3::create_vst3_factory(pv::vst3::module_binding());
}
