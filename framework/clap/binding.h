#pragma once
// What the CLAP wrapper asks of the plug-in it serves. The wrapper speaks the standard (records,
// events, buffers, streams); the plug-in's binding answers from its parameter set, its
// processing driver and its state document.

#include "framework/clap/abi.h"
#include "framework/clap/editor_embedding.h"
#include "framework/clap/ext.h"
#include "framework/gui/param_edit.h"
#include "framework/params/listing.h"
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

// What a binding may ask of the host through the wrapper. As the parameter-edit context it is
// what the editor edits through: a set applies the value at once and queues, without
// allocating, the gesture and value events that the next process or params.flush sends (the
// host is asked for a flush while processing is stopped). One editor thread at a time.
class HostLink : public gui::ParamEditContext {
public:
    // clap_host_gui.request_resize; false when the host offers no GUI extension or refuses.
    virtual bool request_resize(uint32_t width, uint32_t height) = 0;
    // Asks the host for a later on_main_thread call. Any thread.
    virtual void request_main_thread() = 0;

protected:
    ~HostLink() override = default;
};

// One per instance, created with it. Main-thread calls unless marked otherwise.
class PluginBinding {
public:
    virtual ~PluginBinding() = default;

    // Called once from clap_plugin.init, when host extensions may be queried; the link lives
    // as long as the binding.
    virtual void connect(HostLink& link) = 0;

    // Owns the plug-in lock and the lifecycle steps; the wrapper forwards the host's calls.
    virtual ProcessDriver& driver() = 0;

    // The listing indexed at creation; unchanged for the binding's life. The wrapper answers
    // every parameter query from it.
    virtual const ParamListing& listing() const = 0;

    // ---- audio ports -------------------------------------------------------------------------
    // The configurations in the order hosts see them; the first is current at creation. The
    // wrapper keeps the current one and processes with its channel count.
    virtual std::span<const PortLayout> layouts() const = 0;
    virtual PortNames port_names() const = 0;

    // ---- state -------------------------------------------------------------------------------
    // The document, or nothing when it cannot be produced.
    virtual std::optional<std::string> save_state() = 0;
    // False, changing nothing, when the bytes are no document.
    virtual bool load_state(std::string_view bytes) = 0;

    // ---- fixed answers -----------------------------------------------------------------------
    virtual uint32_t latency() const { return 0; }
    virtual uint32_t tail() const { return 0; }

    // ---- editor ------------------------------------------------------------------------------
    // The instance's editor embedding, or null when it has none; "clap.gui" is offered only
    // with one. Lives as long as the binding.
    virtual EditorEmbedding* editor() { return nullptr; }

    // ---- housekeeping ------------------------------------------------------------------------
    virtual void on_main_thread() {}
};

} // namespace pv::clap
