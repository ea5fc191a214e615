// The equalizer served through CLAP: the exported entry, the plug-in factory and its one
// descriptor, and the binding of the plug-in object to the generic CLAP wrapper.

#include "framework/clap/abi.h"
#include "framework/clap/binding.h"
#include "framework/clap/editor_embedding.h"
#include "framework/clap/wrapper.h"
#include "framework/gui/editor_host.h"
#include "src/editor/editor.h"
#include "src/identity.h"
#include "src/library_init.h"
#include "src/plugin_host.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace pv {
namespace {

// Evaluated at compile time. It keeps the order of SUPPORTED_PORT_LAYOUTS, so an index means the
// same layout in both tables.
constexpr std::array<clap::PortLayout, SUPPORTED_PORT_LAYOUTS.size()> port_layouts() {
    std::array<clap::PortLayout, SUPPORTED_PORT_LAYOUTS.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const AudioPortLayout& l = SUPPORTED_PORT_LAYOUTS[i];
        out[i] = {l.main_input_channels, l.main_output_channels, layout_name(l)};
    }
    return out;
}

// Has static storage, so the span returned by layouts() stays valid after the call.
constexpr auto PORT_LAYOUTS = port_layouts();

// Joins the two sides: the CLAP wrapper sees the PluginBinding interface, while the work is done
// by the privately inherited EqPluginHost, to which the overrides forward.
class EqClapPlugin final : public clap::PluginBinding, private EqPluginHost {
public:
    void connect(clap::HostLink& link) override { link_ = &link; }
    ProcessDriver& driver() override { return process_driver(); }
    const ParamListing& listing() const override { return param_listing(); }
    std::span<const clap::PortLayout> layouts() const override { return PORT_LAYOUTS; }
    clap::PortNames port_names() const override { return {INPUT_PORT_NAME, OUTPUT_PORT_NAME}; }

    clap::EditorEmbedding* editor() override { return &embedding_; }

    std::optional<std::string> save_state() override { return save_document(); }
    bool load_state(std::string_view bytes) override {
        // The resize is passed as a callback, so load_document decides when it runs; it captures
        // this and has to be called while the instance lives.
        return load_document(bytes, [this] { request_editor_resize(); });
    }

private:
    // After a load, an open editor window is asked to take the stored (or pending) size, in
    // host pixels, at once on the loading thread.
    void request_editor_resize() {
        // Before connect() there is no link to ask through, and without an open window there is
        // nothing to resize; the load itself is unaffected.
        if (link_ == nullptr || !editor_host_.is_open()) {
            return;
        }
        const WindowSize size = editor_host_.resize_request_size();
        link_->request_resize(size.width, size.height);
    }

    clap::HostLink* link_ = nullptr; // the wrapper's, set at init
    // Made with the instance, without a window; its state lives as long as the instance.
    gui::EditorHost editor_host_{make_editor(plugin_)};
    // Declared after editor_host_ because it is built from it; members are destroyed in reverse
    // order, so the embedding goes first.
    clap::EditorEmbeddingOf<gui::EditorHost> embedding_{editor_host_};
};

// Built once per loaded library, at the first request; every later request gets this record.
struct DescriptorStore {
    // These strings own the characters that the descriptor's raw pointers refer to. Changing or
    // moving one after the build would leave the descriptor pointing at stale memory.
    std::string id, name, vendor, url, version, description;
    std::array<std::string, CLAP_FEATURES.size()> features;
    // One slot more than there are features, for the null pointer that ends the list: three
    // features would take four entries.
    std::array<const char*, CLAP_FEATURES.size() + 1> feature_list{};
    clap::clap_plugin_descriptor descriptor{};
};

const clap::clap_plugin_descriptor& build_clap_descriptor() {
    static DescriptorStore store;
    static std::once_flag once;
    // Threads that ask for the descriptor at the same time wait here until one of them has filled
    // the store, so none sees it half built.
    std::call_once(once, [] {
        store.id = std::string(clap_plugin_id());
        store.name = std::string(PLUGIN_NAME);
        store.vendor = std::string(PLUGIN_VENDOR);
        store.url = std::string(web_url());
        store.version = std::string(PLUGIN_VERSION);
        store.description = std::string(PLUGIN_DESCRIPTION);
        for (std::size_t i = 0; i < CLAP_FEATURES.size(); ++i) {
            store.features[i] = std::string(CLAP_FEATURES[i]);
            // The pointer is taken after the string has its final value, since an assignment can
            // move its buffer.
            store.feature_list[i] = store.features[i].c_str();
        }
        store.feature_list.back() = nullptr;
        clap::clap_plugin_descriptor& d = store.descriptor;
        d.clap_version = clap::CLAP_VERSION_IMPLEMENTED;
        d.id = store.id.c_str();
        d.name = store.name.c_str();
        d.vendor = store.vendor.c_str();
        d.url = store.url.c_str();
        d.manual_url = store.url.c_str();
        d.support_url = store.url.c_str();
        d.version = store.version.c_str();
        d.description = store.description.c_str();
        d.features = store.feature_list.data();
    });
    return store.descriptor;
}

// Must agree with factory_descriptor, which answers index 0 and gives null for any other.
uint32_t factory_count(const clap::clap_plugin_factory*) {
    return 1;
}

const clap::clap_plugin_descriptor* factory_descriptor(const clap::clap_plugin_factory*,
                                                       uint32_t index) {
    return index == 0 ? &build_clap_descriptor() : nullptr;
}

const clap::clap_plugin* factory_create(const clap::clap_plugin_factory*,
                                        const clap::clap_host* host, const char* plugin_id) {
    // The null test on host comes first because the version check reads through it.
    if (host == nullptr || plugin_id == nullptr ||
        !clap::clap_version_is_compatible(host->clap_version)) {
        return nullptr;
    }
    const clap::clap_plugin_descriptor& descriptor = build_clap_descriptor();
    if (std::strcmp(plugin_id, descriptor.id) != 0) {
        return nullptr;
    }
    // Each call makes a separate EqClapPlugin and hands its ownership to the wrapper. The
    // descriptor is passed by address, which works because its store is static.
    return clap::create_plugin_instance(host, &descriptor, std::make_unique<EqClapPlugin>());
}

// Static, so the pointer handed out by entry_get_factory outlives that call.
constexpr clap::clap_plugin_factory FACTORY = {factory_count, factory_descriptor, factory_create};

// The path argument is ignored; a false from library_init goes straight back to the host.
bool entry_init(const char*) {
    return library_init();
}

void entry_deinit() {
    library_exit();
}

// Any factory id other than the plug-in factory's gets null, CLAP's way of saying that it is not
// offered.
const void* entry_get_factory(const char* factory_id) {
    if (factory_id == nullptr || std::strcmp(factory_id, clap::CLAP_PLUGIN_FACTORY_ID) != 0) {
        return nullptr;
    }
    return &FACTORY;
}

} // namespace
} // namespace pv

extern "C" {
// A const object at namespace scope has internal linkage in C++ by default. This extern
// declaration gives it external linkage, and the attribute keeps the symbol exported even in a
// build that hides symbols by default.
__attribute__((visibility("default"))) extern const pv::clap::clap_plugin_entry clap_entry;
const pv::clap::clap_plugin_entry clap_entry = {pv::clap::CLAP_VERSION_IMPLEMENTED, pv::entry_init,
                                                pv::entry_deinit, pv::entry_get_factory};
}
