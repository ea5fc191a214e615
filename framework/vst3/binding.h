#pragma once
// What the VST3 wrapper asks of the plug-in it serves. The wrapper speaks the standard and runs
// the lifecycle through the processing driver; the plug-in's binding answers from its parameter
// set and state.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/gui/param_edit.h"
#include "framework/params/listing.h"
#include "framework/params/vst3_answers.h"

namespace pv {
class ProcessDriver;
}
namespace pv::gui {
class EditorHost;
}

namespace pv::vst3 {

struct ClassIdentity {
    std::array<char, 16> class_id; // handed to hosts byte for byte
    std::string_view name;
    std::string_view vendor;
    std::string_view version;
    std::string_view category;
    std::span<const std::string_view> subcategories; // joined with "|" when the factory is built
    std::string_view sdk_version;
    std::string_view url;
    std::string_view email;
    int32_t class_flags;
    int32_t cardinality;
    int32_t factory_flags;
    std::string_view input_bus_name;
    std::string_view output_bus_name;
};

// One audio-port layout of the main input and output bus.
struct PortLayout {
    uint32_t input_channels;
    uint32_t output_channels;
};

// One per instance. Main-thread calls unless marked otherwise.
class PluginBinding {
public:
    virtual ~PluginBinding() = default;

    // The listing indexed at creation (info index = position) and the units its groups name;
    // both stay unchanged for the binding's life.
    virtual const ParamListing& listing() const = 0;
    virtual std::span<const Vst3UnitInfo> units() const = 0;

    // The processing driver of this instance; lives as long as the binding.
    virtual ProcessDriver& driver() = 0;

    // The wrapper's edit context, given once right after creation; views hand the same context to
    // the editor when they open it. Only a binding that edits outside a view needs to keep it.
    virtual void connect_edit_context(gui::ParamEditContext& /*edits*/) {}

    // The editor's embedding, or null for a plug-in without an editor.
    virtual gui::EditorHost* editor_host() { return nullptr; }

    // The bare state document, or nullopt when it cannot be produced.
    virtual std::optional<std::string> save_state() const = 0;
    // Reads and applies a document, then runs `notify_editor` (the wrapper's editor notice and
    // resize request); false, changing nothing, when the bytes are no document.
    virtual bool load_state(std::string_view bytes, std::function<void()> notify_editor) = 0;
};

struct ModuleBinding {
    const ClassIdentity& identity;
    std::span<const PortLayout> layouts; // the first is current at creation
    bool (*init)();                      // the module's init (logging), shared with the other entry
    void (*deinit)();                    // may be null
    std::unique_ptr<PluginBinding> (*create)();
};

// Defined once by the plug-in: what this module serves.
const ModuleBinding& module_binding();

} // namespace pv::vst3
