#pragma once
// A small plug-in binding for the CLAP wrapper's own tests: two float parameters whose
// processing is y = x * gain + offset, a stereo and a mono layout, a one-word state document
// and, on request, an editor embedding with an empty editor.

#include "framework/clap/edit_queue.h"
#include "framework/clap/wrapper.h"
#include "framework/gui/editor_host.h"
#include "framework/gui/editor_object.h"
#include "framework/params/float_param.h"
#include "framework/params/listing.h"
#include "tools/clap_host/host.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pv::clap::test {

// These hash the same key strings that fake_listing registers; change a key in both places, or
// tests will address a parameter the listing does not have.
inline const clap_id GAIN_ID = pv::clap_host::string_id_hash("gain");
inline const clap_id OFFSET_ID = pv::clap_host::string_id_hash("offset");

inline pv::FloatParamConfig linear(const char* name, float lo, float hi, float def) {
    pv::FloatParamConfig c;
    c.name = name;
    c.default_value = def;
    c.range = pv::FloatRange::linear(lo, hi);
    return c;
}

// What one process_piece call saw: its size and the parameter values it used. A block handed over
// in several pieces leaves several records, in processing order.
struct Piece {
    uint32_t channels;
    uint32_t frames;
    float gain;
    float offset;
};

struct FakeParams {
    // With the defaults, gain 1 and offset 0, processing changes nothing: 0.5 * 1 + 0 = 0.5.
    pv::FloatParameter gain{linear("Gain", 0.0f, 2.0f, 1.0f)};
    pv::FloatParameter offset{linear("Offset", -1.0f, 1.0f, 0.0f)};
};

// The shared pointer goes in together with the entries, which are made from the parameters it
// owns.
inline pv::ParamListing fake_listing(const std::shared_ptr<FakeParams>& params) {
    std::vector<pv::ParamEntry> entries;
    entries.push_back(pv::make_entry("gain", params->gain));
    entries.push_back(pv::make_entry("offset", params->offset));
    return pv::ParamListing(std::move(entries), params);
}

class FakeBinding final : public PluginBinding, pv::ProcessHooks {
public:
    // Without an editor all three editor pointers stay null, so editor() returns null and the
    // wrapper has no editor to offer.
    explicit FakeBinding(bool with_editor = false)
        : params_(std::make_shared<FakeParams>()), listing_(fake_listing(params_)), driver_(*this) {
        if (with_editor) {
            // Shared with the editor object, so a test can ask for a new size through window_state
            // while the editor is open.
            window_state = std::make_shared<EditorWindowState>();
            std::shared_ptr<gui::EditorObject> object = gui::make_editor_object(
                window_state, std::make_shared<gui::RwCell<int>>(0),
                [](platform::UiContext&, int&) {},
                // Asks for the next frame at once, so that every timer tick runs one.
                [](platform::UiContext& ui, gui::ParamEditContext&, int&) {
                    ui.request_repaint_after(std::chrono::milliseconds(0));
                });
            editor_host = std::make_unique<gui::EditorHost>(object);
            embedding = std::make_unique<EditorEmbeddingOf<gui::EditorHost>>(*editor_host);
        }
    }

    std::shared_ptr<EditorWindowState> window_state;
    std::unique_ptr<gui::EditorHost> editor_host;
    // Built on *editor_host and declared after it, so it is destroyed first.
    std::unique_ptr<EditorEmbeddingOf<gui::EditorHost>> embedding;
    EditorEmbedding* editor() override { return embedding.get(); }

    // Observations for the tests.
    HostLink* link = nullptr;
    std::vector<Piece> pieces;
    std::vector<std::string> loaded;

    // Stores the address only; link is null until the wrapper connects and owns nothing.
    void connect(HostLink& l) override { link = &l; }
    pv::ProcessDriver& driver() override { return driver_; }
    const pv::ParamListing& listing() const override { return listing_; }
    std::span<const PortLayout> layouts() const override { return LAYOUTS; }
    PortNames port_names() const override { return {"In", "Out"}; }

    std::optional<std::string> save_state() override { return std::string("document"); }
    bool load_state(std::string_view bytes) override {
        // Recorded before it is judged, so a refused document shows up in loaded too. The copy is
        // needed because the view may not outlive the call.
        loaded.emplace_back(bytes);
        return bytes == "document";
    }

    // ProcessHooks
    bool prepare(const pv::AudioSettings&) override { return true; }
    void clear_filter_state() override {}
    // Works in place, with both values read once so that a whole piece uses the same pair. With
    // gain 2 and offset 0.5 a sample of 0.25 becomes 0.25 * 2 + 0.5 = 1.
    void process_piece(float* const* ch, uint32_t count, uint32_t frames) override {
        const float g = params_->gain.plain();
        const float o = params_->offset.plain();
        pieces.push_back({count, frames, g, o});
        for (uint32_t c = 0; c < count; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                ch[c][i] = ch[c][i] * g + o;
            }
        }
    }
    std::span<const pv::ParamEntry> parameters() const override { return listing_.entries(); }

    static constexpr std::array<PortLayout, 2> LAYOUTS = {{{2, 2, "Stereo"}, {1, 1, "Mono"}}};

private:
    // Declaration order matters: the listing is built from params_, and the driver comes last
    // because it is given this object, whose parameters() reads listing_.
    std::shared_ptr<FakeParams> params_;
    pv::ParamListing listing_;
    pv::ProcessDriver driver_;
};

// One wrapped instance on the tool's host record.
struct Wrapped {
    // The first member, so it is destroyed last; the instance made from its record is already gone
    // by then.
    pv::clap_host::Host host;
    // Not owned: the binding was moved into the instance, so use this pointer only while plugin is
    // not null.
    FakeBinding* binding = nullptr;
    const clap_plugin* plugin = nullptr;
    clap_plugin_descriptor descriptor{};

    // `host_timers` false: a host without "clap.timer-support".
    explicit Wrapped(bool with_editor = false, bool host_timers = true) {
        host.offer_timer_support = host_timers;
        auto b = std::make_unique<FakeBinding>(with_editor);
        binding = b.get();
        plugin = create_plugin_instance(host.clap(), &descriptor, std::move(b));
        if (plugin != nullptr && !plugin->init(plugin)) {
            plugin->destroy(plugin);
            plugin = nullptr;
        }
    }
    ~Wrapped() {
        if (plugin != nullptr) {
            plugin->destroy(plugin);
        }
    }
    bool start(uint32_t max_frames = 256) {
        return plugin->activate(plugin, 48000.0, 1, max_frames) && plugin->start_processing(plugin);
    }
    template <class T>
    const T* ext(const char* id) const {
        return static_cast<const T*>(plugin->get_extension(plugin, id));
    }
};

// ramp(4, 1) gives 1, 2, 3, 4. Neighbouring samples differ, so a shifted or repeated sample is
// visible in a comparison.
inline std::vector<float> ramp(size_t n, float start) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = start + static_cast<float>(i);
    }
    return v;
}

} // namespace pv::clap::test
