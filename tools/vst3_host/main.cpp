// vst3_host <module.so>: loads a VST3 module and prints what it tells hosts.

#include <cstdio>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "tools/vst3_host/host_objects.h"
#include "tools/vst3_host/module.h"

using namespace Steinberg;

// Answers 2 for wrong usage and 1 when the module or its factory is missing. A class that cannot
// be created is only reported, and the listing goes on.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module.so>\n", argv[0]);
        return 2;
    }
    pv::vst3_host::Module module(argv[1]);
    if (!module.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], module.error().c_str());
        return 1;
    }
    // Declared after module, so it is released first, while the library's code is still loaded.
    IPtr<IPluginFactory> factory = module.factory();
    if (!factory) {
        std::fprintf(stderr, "no factory\n");
        return 1;
    }
    PFactoryInfo info;
    factory->getFactoryInfo(&info);
    std::printf("factory: vendor \"%s\" url \"%s\" email \"%s\" flags %d\n", info.vendor, info.url,
                info.email, info.flags);

    // Null when the factory lacks this interface; each class is then skipped and only the factory
    // line is printed.
    FUnknownPtr<IPluginFactory2> factory2(factory);
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo2 ci;
        if (!factory2 || factory2->getClassInfo2(i, &ci) != kResultOk) {
            continue;
        }
        std::printf("class %d: \"%s\" category \"%s\" sub \"%s\" version \"%s\" sdk \"%s\"\n", i,
                    ci.name, ci.category, ci.subCategories, ci.version, ci.sdkVersion);

        Vst::IComponent* raw = nullptr;
        if (factory->createInstance(ci.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&raw)) !=
            kResultOk) {
            std::printf("  createInstance failed\n");
            continue;
        }
        // Takes over the reference createInstance gave, without adding one.
        IPtr<Vst::IComponent> component = owned(raw);
        // Has to come before the units and parameters are read; terminate at the end of the pass
        // pairs with it.
        component->initialize(nullptr);
        // Asks the component object itself, so parameters are listed only for plug-ins whose
        // component is also the controller. No separate controller class is created.
        FUnknownPtr<Vst::IEditController> controller(component);
        FUnknownPtr<Vst::IUnitInfo> units(component);
        if (units) {
            for (int32 u = 0; u < units->getUnitCount(); ++u) {
                Vst::UnitInfo ui;
                if (units->getUnitInfo(u, ui) == kResultOk) {
                    std::printf("  unit %d \"%s\" parent %d\n", ui.id,
                                pv::vst3_host::to_utf8(ui.name).c_str(), ui.parentUnitId);
                }
            }
        }
        if (controller) {
            for (int32 p = 0; p < controller->getParameterCount(); ++p) {
                Vst::ParameterInfo pi;
                if (controller->getParameterInfo(p, pi) != kResultOk) {
                    continue;
                }
                // Zeroed, so it prints as empty if the plug-in writes no text.
                Vst::String128 text{};
                controller->getParamStringByValue(pi.id, pi.defaultNormalizedValue, text);
                // The default is the normalized one, from 0 to 1, and 0 steps means continuous.
                // Text and unit are joined without a space: "-6.0" and "dB" show as "-6.0dB".
                std::printf("  param %u \"%s\" unit %d steps %d default %g (%s%s)\n", pi.id,
                            pv::vst3_host::to_utf8(pi.title).c_str(), pi.unitId, pi.stepCount,
                            pi.defaultNormalizedValue, pv::vst3_host::to_utf8(text).c_str(),
                            pv::vst3_host::to_utf8(pi.units).c_str());
            }
        }
        // The smart pointers let go only after this, at the end of the pass, so the object
        // outlives the call.
        component->terminate();
    }
    return 0;
}
