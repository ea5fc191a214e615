#pragma once
// The built module, loaded once per test binary through our VST3 host.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tools/vst3_host/host_objects.h"
#include "tools/vst3_host/module.h"
#include "tools/vst3_host/plugin.h"

namespace pv::vst3_test {

// The class id as hosts store it: these 16 ASCII bytes.
inline constexpr char CLASS_ID[] = "vlaProniEQ000001";

inline vst3_host::Module& module() {
    static vst3_host::Module m(PV_PLUGIN_PATH);
    return m;
}

inline Steinberg::IPluginFactory& factory() {
    static Steinberg::IPtr<Steinberg::IPluginFactory> f = module().factory();
    return *f;
}

inline std::unique_ptr<vst3_host::PluginInstance> make_instance() {
    auto p = std::make_unique<vst3_host::PluginInstance>(factory(), CLASS_ID);
    EXPECT_TRUE(p->valid());
    return p;
}

// The numeric id hosts see, worked out here apart from the plug-in.
constexpr uint32_t param_id(std::string_view id) {
    uint32_t h = 0;
    for (char c : id) {
        h = h * 31u + static_cast<uint8_t>(c);
    }
    return h & 0x7FFFFFFFu;
}

class Vst3Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module().loaded()) << module().error();
        plugin = make_instance();
        ASSERT_TRUE(plugin->valid());
    }
    std::unique_ptr<vst3_host::PluginInstance> plugin;
};

} // namespace pv::vst3_test
