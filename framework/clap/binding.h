#pragma once
// What the CLAP wrapper asks of the plug-in it serves. The wrapper speaks the standard (records,
// events, buffers, streams); the plug-in's binding answers from its parameter set, its
// processing driver and its state document.

#include "framework/clap/abi.h"
#include "framework/clap/ext.h"
#include "framework/process/driver.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pv::clap {

// One audio-port configuration: a main input and a main output port.
struct PortLayout {
    uint32_t input_channels;
    uint32_t output_channels;
    std::string_view name; // of the configuration
};

struct PortNames {
    std::string_view input;
    std::string_view output;
};

// What a binding may ask of the host through the wrapper. Any thread unless noted.
class HostLink {
public:
    // The CLAP side of the parameter-edit context: queued without allocating and sent as output
    // events in the next process or params.flush. `value` is in the parameter's CLAP units.
    // One producer thread (the editor's) at a time.
    virtual void gesture_begin(clap_id id) = 0;
    virtual void gesture_value(clap_id id, double value) = 0;
    virtual void gesture_end(clap_id id) = 0;
    // clap_host_gui.request_resize; false when the host offers no GUI extension or refuses.
    virtual bool request_resize(uint32_t width, uint32_t height) = 0;
    // Asks the host for a later on_main_thread call.
    virtual void request_main_thread() = 0;

protected:
    ~HostLink() = default;
};

// One per instance, created with it. Main-thread calls unless marked otherwise.
class PluginBinding {
public:
    virtual ~PluginBinding() = default;

    // Called once from clap_plugin.init, when host extensions may be queried; the link outlives
    // the binding.
    virtual void connect(HostLink& link) = 0;

    // Owns the plug-in lock and the lifecycle steps; the wrapper forwards the host's calls.
    virtual ProcessDriver& driver() = 0;

    // ---- parameters: the CLAP answers --------------------------------------------------------
    virtual uint32_t param_count() const = 0;
    virtual bool param_info(uint32_t index, clap_param_info& info) const = 0;
    virtual bool param_value(clap_id id, double& value) const = 0;
    // Writes at most `size` bytes, the terminator included.
    virtual bool value_to_text(clap_id id, double value, char* display, uint32_t size) const = 0;
    virtual bool text_to_value(clap_id id, const char* display, double& value) const = 0;
    // A host value or modulation event turned into the driver's form (listing position,
    // normalized units). False for an id that names no parameter. Audio thread: no allocation.
    virtual bool driver_event(clap_id id, ParamEventKind kind, double clap_value,
                              ParamEvent& event) const = 0;

    // ---- audio ports -------------------------------------------------------------------------
    virtual std::span<const PortLayout> layouts() const = 0;
    virtual PortNames port_names() const = 0;
    // Any thread: the layout index read whole.
    virtual uint32_t current_layout() const = 0;
    // Only while deactivated; false for an index outside layouts().
    virtual bool select_layout(uint32_t index) = 0;

    // ---- state -------------------------------------------------------------------------------
    // The document, or nothing when it cannot be produced.
    virtual std::optional<std::string> save_state() = 0;
    // False, changing nothing, when the bytes are no document.
    virtual bool load_state(std::string_view bytes) = 0;

    // ---- fixed answers -----------------------------------------------------------------------
    virtual uint32_t latency() const { return 0; }
    virtual uint32_t tail() const { return 0; }

    // ---- housekeeping ------------------------------------------------------------------------
    virtual void on_main_thread() {}
};

} // namespace pv::clap
