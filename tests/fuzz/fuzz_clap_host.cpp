// libFuzzer target: a host that drives one CLAP instance of the equalizer through the CLAP
// wrapper with calls and arguments taken from the input: activation with odd rates and sizes,
// blocks with any channel counts, shared or separate buffers and arbitrary events, parameter
// queries with any ids, values and texts, configuration changes and state loads of arbitrary
// bytes. Beyond "no crash": a state load that answers false changes nothing, and whatever the
// calls left, the saved document loads back, into the same instance and into a new one, and
// saves again as the same bytes (a project that a host keeps must stay readable). The binding
// is the entry's without the editor, which needs a display.

#include "framework/clap/abi.h"
#include "framework/clap/binding.h"
#include "framework/clap/ext.h"
#include "framework/clap/wrapper.h"
#include "src/identity.h"
#include "src/plugin_host.h"
#include "tools/clap_host/host.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pv::clap;
namespace tool = pv::clap_host;

// Turns the fuzzer's bytes into typed values. Past the end every read yields zeros instead of
// failing, so a step that has begun can always finish, and the caller checks empty() only between
// steps.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            // The first byte is the highest: if only 01 02 are left, the result is 0x01020000.
            v = (v << 8) | byte();
        }
        return v;
    }
    double f64() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = (bits << 8) | byte();
        }
        double v;
        // Copies the bits as they are, so NaN, infinities and denormals can all come out.
        std::memcpy(&v, &bits, sizeof(v));
        return v;
    }
    // A value a host might plausibly send, or any bit pattern at all.
    double value() { return byte() % 4 == 0 ? f64() : static_cast<double>(byte()) / 50.0; }
    std::string text() {
        // At most 23 characters, any byte among them. A zero byte ends the text early for a callee
        // that gets it through c_str().
        const size_t n = byte() % 24;
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            s.push_back(static_cast<char>(byte()));
        }
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

constexpr std::array<PortLayout, 2> LAYOUTS = {
    {{pv::SUPPORTED_PORT_LAYOUTS[0].main_input_channels,
      pv::SUPPORTED_PORT_LAYOUTS[0].main_output_channels, "Stereo"},
     {pv::SUPPORTED_PORT_LAYOUTS[1].main_input_channels,
      pv::SUPPORTED_PORT_LAYOUTS[1].main_output_channels, "Mono"}}};

// Joins the plug-in's real host object to the wrapper's interface, so processing, parameters and
// state documents run the real code. Inheritance is private because the wrapper should reach it
// only through the binding.
class Binding final : public PluginBinding, private pv::EqPluginHost {
public:
    void connect(HostLink&) override {}
    pv::ProcessDriver& driver() override { return process_driver(); }
    const pv::ParamListing& listing() const override { return param_listing(); }
    std::span<const PortLayout> layouts() const override { return LAYOUTS; }
    PortNames port_names() const override { return {pv::INPUT_PORT_NAME, pv::OUTPUT_PORT_NAME}; }
    std::optional<std::string> save_state() override { return save_document(); }
    bool load_state(std::string_view bytes) override { return load_document(bytes); }
};

struct Session {
    tool::Host host;
    // A member, like the host, because the plug-in is created with its address. The destructor's
    // body calls destroy before either of them goes away.
    clap_plugin_descriptor descriptor{};
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports_config* configs = nullptr;
    std::vector<clap_id> ids;
    bool active = false;
    bool processing = false;

    Session() {
        plugin = create_plugin_instance(host.clap(), &descriptor, std::make_unique<Binding>());
        if (plugin == nullptr || !plugin->init(plugin)) {
            std::abort();
        }
        params =
            static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state =
            static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        configs = static_cast<const clap_plugin_audio_ports_config*>(
            plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS_CONFIG));
        // Collects the real ids so that most events and queries hit an existing parameter rather
        // than being turned away at the lookup.
        for (uint32_t i = 0; i < params->count(plugin); ++i) {
            clap_param_info info{};
            if (params->get_info(plugin, i, &info)) {
                ids.push_back(info.id);
            }
        }
    }
    ~Session() {
        // CLAP wants this order: stop processing, then deactivate, then destroy. An input may end
        // in any state, so each step is taken only if it is due.
        if (processing) {
            plugin->stop_processing(plugin);
        }
        if (active) {
            plugin->deactivate(plugin);
        }
        plugin->destroy(plugin);
    }

    clap_id pick_id(Input& in) {
        const uint8_t b = in.byte();
        // About nine draws in ten pick a known id; the rest are arbitrary 32-bit numbers, most of
        // which name no parameter.
        return b < 230 && !ids.empty() ? ids[b % ids.size()] : in.u32();
    }

    void add_events(Input& in, tool::InputEvents& events, uint32_t frames) {
        const uint32_t n = in.byte() % 6;
        for (uint32_t i = 0; i < n; ++i) {
            // A quarter of the draws give any time at all, the others a time inside the block, or
            // 0 when it has no frames. Events are added as drawn, so their times need not ascend.
            const uint32_t time =
                in.byte() % 4 == 0 ? in.u32() : (frames > 0 ? in.u32() % frames : 0);
            const clap_id id = pick_id(in);
            switch (in.byte() % 3) {
            case 0:
                events.param_value(time, id, in.value());
                break;
            case 1:
                // Shifted by 2 so that plausible amounts take both signs, from -2 to 3.1.
                events.param_mod(time, id, in.value() - 2.0);
                break;
            default: {
                // A truncated parameter event must not be read past its size.
                clap_event_header h{sizeof(clap_event_header), time, CLAP_CORE_EVENT_SPACE_ID,
                                    CLAP_EVENT_PARAM_VALUE, 0};
                events.raw(h);
            }
            }
        }
    }

    // Serves as a fingerprint of the whole state for the load step. A save that fails is a finding
    // in itself, so it aborts.
    std::vector<uint8_t> save() {
        tool::MemoryOStream out;
        if (!state->save(plugin, out.clap())) {
            std::abort();
        }
        return out.bytes;
    }

    // A document that does not load back, or loads as another, aborts.
    void load_back(const std::vector<uint8_t>& document) {
        tool::MemoryIStream stream(document);
        if (!state->load(plugin, stream.clap()) || save() != document) {
            std::abort();
        }
    }

    void step(Input& in) {
        switch (in.byte() % 9) {
        case 0: {
            if (processing) {
                break;
            }
            // One draw in three is any bit pattern, NaN and negative rates included; the others
            // lie between 8000 and 186500.
            const double rate = in.byte() % 3 == 0 ? in.f64() : 8000.0 + in.byte() * 700.0;
            const uint32_t max_frames = in.byte() % 8 == 0 ? 0 : 1 + in.u32() % 4096;
            // The plug-in may refuse, so the flag follows its answer and not the attempt.
            active = plugin->activate(plugin, rate, 1, max_frames);
            break;
        }
        case 1: {
            // The frame count is drawn without regard to the maximum given at activation, and the
            // call is made in whatever state the instance is in.
            const uint32_t frames = in.byte() % 4 == 0 ? in.u32() % 9000 : in.byte() * 4u;
            const uint32_t in_ch = in.byte() % 4;
            const uint32_t out_ch = in.byte() % 4;
            tool::AudioBuffers audio(in_ch, out_ch, frames, in.byte() % 2 == 0);
            // A port count of 0 can come with buffers that do have channels, so the counts and the
            // buffers need not agree.
            audio.input_ports = in.byte() % 5 == 0 ? 0 : 1;
            audio.output_ports = in.byte() % 5 == 0 ? 0 : 1;
            for (auto& c : audio.input) {
                for (float& x : c) {
                    x = static_cast<float>(in.value() - 2.0);
                }
            }
            tool::InputEvents events;
            add_events(in, events, frames);
            tool::OutputEvents out;
            audio.process(plugin, &events, &out);
            break;
        }
        case 2: {
            const uint32_t size = in.byte() % 40;
            // One byte more than the plug-in is told about. With size 10 it may fill indices 0 to
            // 9, and index 10 must still hold the mark. Size 0 leaves no room even for a
            // terminator.
            std::vector<char> buffer(size + 1, '\x55');
            params->value_to_text(plugin, pick_id(in), in.value(), buffer.data(), size);
            if (buffer[size] != '\x55') {
                std::abort(); // wrote past the host's buffer
            }
            double v = 0.0;
            params->get_value(plugin, pick_id(in), &v);
            const std::string t = in.text();
            params->text_to_value(plugin, pick_id(in), t.c_str(), &v);
            clap_param_info info{};
            params->get_info(plugin, in.u32() % 100, &info);
            break;
        }
        case 3: {
            tool::InputEvents events;
            add_events(in, events, 0);
            tool::OutputEvents out;
            // No state check here: parameters can be flushed on an active as well as on an
            // inactive instance.
            params->flush(plugin, events.clap(), out.clap());
            break;
        }
        case 4: {
            // Arbitrary bytes behind a length prefix that is usually right.
            const std::string body = in.text() + in.text();
            uint64_t length = body.size();
            if (in.byte() % 4 == 0) {
                // Replaces the true length by any 64-bit number, far beyond the at most 46 bytes
                // that follow or short of them.
                length = (static_cast<uint64_t>(in.u32()) << 32) | in.u32();
            }
            std::vector<uint8_t> bytes(8);
            for (int i = 0; i < 8; ++i) {
                // The prefix is written lowest byte first: a body of 5 bytes starts with 05 and
                // seven zeros.
                bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
            }
            bytes.insert(bytes.end(), body.begin(), body.end());
            const std::vector<uint8_t> before = save();
            tool::MemoryIStream stream(bytes, 1 + in.byte() % 16);
            // The second save runs only after a refused load; an accepted one may change whatever
            // it likes.
            if (!state->load(plugin, stream.clap()) && save() != before) {
                std::abort(); // a refused load changed something
            }
            break;
        }
        case 5:
            // Configurations may change only while the plug-in is inactive. Three ids are drawn
            // for two layouts, so an unknown one turns up as well.
            if (!active) {
                configs->select(plugin, in.byte() % 3);
            }
            break;
        case 6:
            if (active) {
                // Processing has to stop before deactivation, so this step makes up for a stop the
                // input did not ask for.
                if (processing) {
                    plugin->stop_processing(plugin);
                    processing = false;
                }
                plugin->deactivate(plugin);
                active = false;
            }
            break;
        case 7:
            // Switches processing on or off. Starting can be refused, so its answer is kept; on an
            // inactive instance nothing happens.
            if (active && !processing) {
                processing = plugin->start_processing(plugin);
            } else if (processing) {
                plugin->stop_processing(plugin);
                processing = false;
            }
            break;
        default:
            if (active) {
                plugin->reset(plugin);
            }
            break;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    Session session;
    for (int steps = 0; steps < 64 && !in.empty(); ++steps) {
        session.step(in);
    }
    const std::vector<uint8_t> document = session.save();
    session.load_back(document);
    Session().load_back(document);
    return 0;
}
