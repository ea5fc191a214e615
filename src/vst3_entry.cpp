// The equalizer served through VST3: the plug-in object, its parameter listing and its state
// behind the generic VST3 wrapper.

#include <array>
#include <memory>

#include "framework/process/driver.h"
#include "framework/vst3/binding.h"
#include "src/engine/block.h"
#include "src/identity.h"
#include "src/params_hosts.h"
#include "src/plugin.h"
#include "src/saved_state.h"

namespace pv {
namespace {

class EqVst3Plugin final : public vst3::PluginBinding, private ProcessHooks {
public:
    EqVst3Plugin()
        : plugin_(construct_plugin()), listing_(make_param_listing(plugin_.params)),
          driver_(*this) {}

    const ParamListing& listing() const override { return listing_; }
    std::span<const Vst3UnitInfo> units() const override { return eq_vst3_units(); }
    ProcessDriver& driver() override { return driver_; }

    void connect_edit_context(gui::ParamEditContext& edits) override { edits_ = &edits; }

    std::optional<std::string> save_state() const override {
        return write_state_json(*plugin_.params, listing_.entries());
    }

    bool load_state(std::string_view bytes) override {
        return load_state_json(
            *plugin_.params, listing_.entries(), bytes,
            [this](std::span<const uint32_t> named) { driver_.reprepare_after_load(named); });
    }

private:
    // ProcessHooks: called by the driver under the plug-in lock.
    bool prepare(const AudioSettings& settings) override {
        return prepare_audio(plugin_, settings);
    }
    void clear_filter_state() override { pv::clear_filter_state(plugin_); }
    void process_piece(float* const* channels, uint32_t channel_count, uint32_t frames) override {
        process_block(plugin_, channels, channel_count, frames);
    }
    std::span<const ParamEntry> parameters() const override { return listing_.entries(); }

    EqPlugin plugin_;
    const ParamListing listing_;
    ProcessDriver driver_;
    gui::ParamEditContext* edits_ = nullptr; // the wrapper's, for the editor
};

constexpr std::array<vst3::PortLayout, SUPPORTED_PORT_LAYOUTS.size()> port_layouts() {
    std::array<vst3::PortLayout, SUPPORTED_PORT_LAYOUTS.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = {SUPPORTED_PORT_LAYOUTS[i].main_input_channels,
                  SUPPORTED_PORT_LAYOUTS[i].main_output_channels};
    }
    return out;
}

constexpr auto PORT_LAYOUTS = port_layouts();

bool module_init() {
    return true;
}

} // namespace

const vst3::ModuleBinding& vst3::module_binding() {
    static const vst3::ClassIdentity identity{
        .class_id = VST3_CLASS_ID,
        .name = PLUGIN_NAME,
        .vendor = PLUGIN_VENDOR,
        .version = PLUGIN_VERSION,
        .category = VST3_CATEGORY,
        .subcategories = VST3_SUBCATEGORIES,
        .sdk_version = VST3_SDK_VERSION,
        .url = web_url(),
        .email = vendor_email(),
        .class_flags = VST3_CLASS_FLAGS,
        .cardinality = VST3_CARDINALITY,
        .factory_flags = VST3_FACTORY_FLAGS,
        .input_bus_name = INPUT_PORT_NAME,
        .output_bus_name = OUTPUT_PORT_NAME,
    };
    static const vst3::ModuleBinding binding{
        .identity = identity,
        .layouts = PORT_LAYOUTS,
        .init = module_init,
        .deinit = nullptr,
        .create = []() -> std::unique_ptr<vst3::PluginBinding> {
            return std::make_unique<EqVst3Plugin>();
        },
    };
    return binding;
}

} // namespace pv
