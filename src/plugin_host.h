#pragma once
// The plug-in object as both host bindings hold it: the EqPlugin, the parameter listing that
// the framework indexed at creation, and the processing driver that owns the plug-in lock. The
// CLAP and VST3 bindings derive from it and add only what their standard needs.

#include "framework/params/listing.h"
#include "framework/process/driver.h"
#include "src/engine/block.h"
#include "src/plugin.h"
#include "src/saved_state.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pv {

class EqPluginHost : protected ProcessHooks {
public:
    EqPluginHost()
        : plugin_(construct_plugin()), listing_(make_param_listing(plugin_.params)),
          driver_(*this) {}
    EqPluginHost(const EqPluginHost&) = delete;
    EqPluginHost& operator=(const EqPluginHost&) = delete;

    const ParamListing& param_listing() const { return listing_; }
    ProcessDriver& process_driver() { return driver_; }
    EqParams& params() { return *plugin_.params; }

    // The document of a save, or nothing for a failed one.
    std::optional<std::string> save_document() const {
        return write_state_json(*plugin_.params, listing_.entries());
    }

    // Reads and applies a document: the driver re-prepares once AudioSettings exist, then
    // `notify_editor` runs (may be empty). False, changing nothing, for an unreadable one.
    bool load_document(std::string_view bytes, std::function<void()> notify_editor = {}) {
        return load_state_json(
            *plugin_.params, listing_.entries(), bytes,
            [this](std::span<const uint32_t> named) { driver_.reprepare_after_load(named); },
            std::move(notify_editor));
    }

protected:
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
};

} // namespace pv
