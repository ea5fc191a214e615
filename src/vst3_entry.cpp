// The equalizer served through VST3: the plug-in object, its parameter listing and its state
// behind the generic VST3 wrapper.

#include <array>
#include <memory>

#include "framework/gui/editor_host.h"
#include "framework/vst3/binding.h"
#include "src/editor/editor.h"
#include "src/identity.h"
#include "src/library_init.h"
#include "src/params_hosts.h"
#include "src/plugin_host.h"

namespace pv {
namespace {

// The wrapper sees only the binding interface, because the host base is inherited privately. Bases
// are constructed before members, so the base is complete when editor_host_ is initialised, and
// editor_host_ is destroyed before it.
class EqVst3Plugin final : public vst3::PluginBinding, private EqPluginHost {
public:
    const ParamListing& listing() const override { return param_listing(); }
    std::span<const Vst3UnitInfo> units() const override { return eq_vst3_units(); }
    ProcessDriver& driver() override { return process_driver(); }

    // Points into this instance, so the pointer is good only while the plug-in object lives and
    // must not be deleted by the caller.
    gui::EditorHost* editor_host() override { return &editor_host_; }

    std::optional<std::string> save_state() const override { return save_document(); }
    // The bytes are only a view, so the caller keeps their storage alive for the call; the
    // callback is taken by value and moved on.
    bool load_state(std::string_view bytes, std::function<void()> notify_editor) override {
        return load_document(bytes, std::move(notify_editor));
    }

private:
    // Made with the instance, without a window; it lives as long as the instance.
    gui::EditorHost editor_host_{make_editor(plugin_)};
};

// Evaluated at compile time. The size comes from the source table, so entry i here describes entry
// i there and a layout added there appears here too.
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
    return library_init();
}

void module_deinit() {
    library_exit();
}

} // namespace

// Both statics are built on the first call, once even if threads race, and later calls return the
// same object. The identity comes first because the binding is built from it.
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
        .deinit = module_deinit,
        .create = []() -> std::unique_ptr<vst3::PluginBinding> {
            // Each call makes an independent plug-in object, and the unique_ptr hands its
            // ownership to the caller.
            return std::make_unique<EqVst3Plugin>();
        },
    };
    return binding;
}

} // namespace pv
