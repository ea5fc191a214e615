// The built plug-in library through the CLAP host tool: what a CLAP host sees and hears.

#include "tests/clap/framed_state.h"
#include "tools/clap_host/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace pv::clap;
using pv::clap_host::AudioBuffers;
using pv::clap_host::Host;
using pv::clap_host::InputEvents;
using pv::clap_host::Instance;
using pv::clap_host::Library;
using pv::clap_host::MemoryIStream;
using pv::clap_host::MemoryOStream;
using pv::clap_host::OutputEvents;
using pv::clap_host::string_id_hash;

// Loads the built plug-in library and checks it from a host's side, through its factory,
// extensions, parameters, state streams and audio. The library is opened on first use and shared
// by the tests; a load failure is reported and then aborts the run, since there is no object to
// return a reference to. Most tests build a Plugin, which pairs one instance with its own host,
// change parameters by flush, process events or a loaded document, and read back values, saved
// text or samples. Expected state text is built by hand in default_document and edited by
// document_with. Audio tests must activate an instance and start processing before they hand it
// buffers.
const Library& library() {
    static std::unique_ptr<Library> lib = [] {
        std::string error;
        auto l = Library::open(PV_PLUGIN_LIBRARY, error);
        if (!l) {
            ADD_FAILURE() << "cannot load " << PV_PLUGIN_LIBRARY << ": " << error;
        }
        return l;
    }();
    if (!lib) {
        std::abort();
    }
    return *lib;
}

// The CLAP id is a hash of the text id, so tests name parameters the way the saved document does,
// "gain_4" for example.
clap_id id_of(const std::string& id) {
    return string_id_hash(id);
}

// One instance on its own host record.
struct Plugin {
    // The host is declared before the instance because members are built in order and destroyed in
    // reverse: it exists when the instance is created and outlives it.
    Host host;
    Instance instance{library(), host, PV_CLAP_ID};

    const clap_plugin_params& params() const { return *instance.params(); }

    // Sets CLAP values outside processing, as a host does with params.flush.
    void set(const std::string& id, double clap_value) {
        InputEvents in;
        in.param_value(0, id_of(id), clap_value);
        // The change takes effect without a process call, so this also works on an instance that
        // was not activated. Values are in CLAP units: a gain of g dB is (g + 18) / 36, so 0.5
        // means 0 dB, while an enum takes its index.
        params().flush(instance.plugin(), in.clap(), nullptr);
    }
    // A failed read becomes NaN, which compares unequal to everything, so the caller's EXPECT_NEAR
    // or EXPECT_DOUBLE_EQ fails instead of passing on a made-up number.
    double value(const std::string& id) const {
        return pv::clap_host::param_value(instance, id_of(id)).value_or(NAN);
    }

    // The saved document without its length prefix, which is checked here.
    std::string save(size_t chunk = SIZE_MAX) const {
        MemoryOStream out(chunk);
        EXPECT_TRUE(instance.state()->save(instance.plugin(), out.clap()));
        EXPECT_GE(out.bytes.size(), 8u);
        uint64_t length = 0;
        for (int i = 7; i >= 0; --i) {
            length = (length << 8) | out.bytes[static_cast<size_t>(i)];
        }
        EXPECT_EQ(length, out.bytes.size() - 8);
        return std::string(out.bytes.begin() + 8, out.bytes.end());
    }
    bool load(const std::string& document, size_t chunk = SIZE_MAX) const {
        return instance.state()->load(instance.plugin(), pv::test::framed(document, chunk).clap());
    }
};

// The default document, written out here from the parameter table rather than from the code.
std::string default_document() {
    // Kept as text because the comparison is by bytes: a whole number must appear with its ".0".
    const char* freqs[] = {"60.0",   "150.0",  "400.0",   "1000.0",
                           "2500.0", "5000.0", "10000.0", "16000.0"};
    std::string d = R"({"version":"1.2.0","params":{"bypass":{"bool":false},)";
    // Appends the entries of one parameter for bands 1 to 8, such as "gain_1":{"f32":0.0}, with a
    // comma after each one. The last comma is taken off once the final group is in.
    auto band = [&](const char* id, auto value_of) {
        for (int n = 1; n <= 8; ++n) {
            d += "\"" + std::string(id) + "_" + std::to_string(n) + "\":" + value_of(n) + ",";
        }
    };
    // The groups follow the alphabetical order of their ids, from bypass to thresh, which is the
    // order the saved document must have. Moving one breaks the byte comparison in
    // DefaultStateByteForByte.
    band("dyn", [](int) { return std::string(R"({"f32":0.0})"); });
    band("en", [](int) { return std::string(R"({"bool":false})"); });
    band("freq", [&](int n) { return std::string(R"({"f32":)") + freqs[n - 1] + "}"; });
    band("gain", [](int) { return std::string(R"({"f32":0.0})"); });
    band("mode", [](int) { return std::string(R"({"string":"stereo"})"); });
    // This entry has no band number, and its place between mode and q comes from the same
    // ordering.
    d += R"("out_gain":{"f32":0.0},)";
    band("q", [](int) { return std::string(R"({"f32":1.0})"); });
    band("shape", [](int) { return std::string(R"({"string":"bell"})"); });
    band("slope", [](int) { return std::string(R"({"string":"12db"})"); });
    band("solo", [](int) { return std::string(R"({"bool":false})"); });
    band("split", [](int) { return std::string(R"({"string":"normal"})"); });
    band("thresh", [](int) { return std::string(R"({"f32":-18.0})"); });
    // Drops the comma after thresh_8, which would make the JSON invalid before the closing brace.
    d.pop_back();
    // The editor state is a JSON string that itself holds JSON text, hence the escaped quotes
    // inside it.
    d += R"(},"fields":{"editor-state":"{\"size\":[900,500]}"}})";
    return d;
}

// The default document with one parameter entry replaced.
std::string document_with(const std::string& id, const std::string& value) {
    // The id must occur in the default document, because the search result is used unchecked. The
    // new value goes in as it is, so callers can also plant malformed entries.
    std::string d = default_document();
    const std::string key = "\"" + id + "\":";
    const size_t at = d.find(key);
    // The first closing brace after the key ends the entry, which holds because the default values
    // contain no nested object.
    const size_t end = d.find('}', at);
    return d.substr(0, at + key.size()) + value + d.substr(end + 1);
}

// Returns the value object of one parameter as text, braces included. The quotes and colon in the
// key keep an id from matching inside a longer one, so "gain" would not be found within
// "out_gain".
std::string saved_entry(const std::string& document, const std::string& id) {
    const std::string key = "\"" + id + "\":";
    const size_t at = document.find(key);
    if (at == std::string::npos) {
        // A marker that no value object can equal, so that a test can assert the absence of an
        // entry, as is done for gain_9.
        return "<missing>";
    }
    const size_t end = document.find('}', at);
    // The length runs from behind the key through the brace. With the key "gain_1": (9 characters)
    // at 10 and the brace at 29, it is 29 + 1 - 10 - 9 = 11, the size of {"f32":0.0}.
    return document.substr(at + key.size(), end + 1 - at - key.size());
}

TEST(ClapHost, DescriptorAndFactory) {
    const clap_plugin_factory* factory = library().factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(library().entry().get_factory("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ(library().entry().get_factory(nullptr), nullptr);
    EXPECT_EQ(library().entry().clap_version.major, 1u);
    EXPECT_EQ(library().entry().clap_version.minor, 2u);
    EXPECT_EQ(library().entry().clap_version.revision, 2u);

    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
    // There is one plug-in, so index 1 is the first one out of range and must give null.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, factory->get_plugin_descriptor(factory, 0)); // built once
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 2u);
    EXPECT_STREQ(d->id, PV_CLAP_ID);
    EXPECT_STREQ(d->name, "Palvorin EQ");
    EXPECT_STREQ(d->vendor, "Palvorin");
    EXPECT_STREQ(d->url, PV_WEB_URL);
    EXPECT_STREQ(d->manual_url, PV_WEB_URL);
    EXPECT_STREQ(d->support_url, PV_WEB_URL);
    EXPECT_STREQ(d->version, "1.2.0");
    EXPECT_STREQ(d->description,
                 "Parametric & dynamic equalizer with live FFT spectrum and per-band Mid/Side");
    ASSERT_NE(d->features, nullptr);
    const char* features[] = {"audio-effect", "stereo", "equalizer"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(d->features[i], nullptr);
        EXPECT_STREQ(d->features[i], features[i]);
    }
    // The feature list has no count; a host walks it up to this null pointer.
    EXPECT_EQ(d->features[3], nullptr);

    Host host;
    // Creation is refused for a foreign id, a null id and a null host, while the same factory
    // accepts the proper pair below.
    EXPECT_EQ(factory->create_plugin(factory, host.clap(), "com.example.other"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, host.clap(), nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, PV_CLAP_ID), nullptr);
    Instance instance(library(), host, PV_CLAP_ID);
    EXPECT_TRUE(instance.valid());
    // The instance must point at the factory's own descriptor, not at an equal copy.
    EXPECT_EQ(instance.plugin()->desc, d);
}

TEST(ClapHost, ExtensionTable) {
    Plugin p;
    for (const char* id : {CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_GUI,
                           CLAP_EXT_LATENCY, CLAP_EXT_PARAMS, CLAP_EXT_REMOTE_CONTROLS,
                           CLAP_EXT_RENDER, CLAP_EXT_STATE, CLAP_EXT_TAIL}) {
        EXPECT_NE(p.instance.extension<void>(id), nullptr) << id;
    }
    // Ids close to supported ones, such as the compat name of remote controls or a draft of
    // params, must not be answered, and neither must an empty id.
    for (const char* id : {CLAP_EXT_REMOTE_CONTROLS_COMPAT, CLAP_EXT_NOTE_PORTS,
                           CLAP_EXT_VOICE_INFO, "clap.params.draft", ""}) {
        EXPECT_EQ(p.instance.extension<void>(id), nullptr) << id;
    }
    const clap_plugin* plugin = p.instance.plugin();
    EXPECT_EQ(plugin->get_extension(plugin, nullptr), nullptr);
    EXPECT_EQ(p.instance.extension<clap_plugin_latency>(CLAP_EXT_LATENCY)->get(plugin), 0u);
    EXPECT_EQ(p.instance.extension<clap_plugin_tail>(CLAP_EXT_TAIL)->get(plugin), 0u);
    const auto* remote =
        p.instance.extension<clap_plugin_remote_controls>(CLAP_EXT_REMOTE_CONTROLS);
    clap_remote_controls_page page{};
    EXPECT_EQ(remote->count(plugin), 0u);
    // The extension is offered but has no pages, so even page 0 is refused.
    EXPECT_FALSE(remote->get(plugin, 0, &page));
    const auto* render = p.instance.extension<clap_plugin_render>(CLAP_EXT_RENDER);
    EXPECT_FALSE(render->has_hard_realtime_requirement(plugin));
    EXPECT_TRUE(render->set(plugin, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE(render->set(plugin, CLAP_RENDER_REALTIME));
}

TEST(ClapHost, ParameterInfo) {
    Plugin p;
    // Eight bands of 11 parameters make 88, and the output gain and bypass bring it to 90.
    EXPECT_EQ(p.params().count(p.instance.plugin()), 90u);
    struct Expected {
        uint32_t index;
        const char* id;
        const char* name;
        const char* module;
        uint32_t flags;
        double max, default_value;
    };
    // Band n starts at index 11 * (n - 1), so thresh_2, the ninth of its band, is at 11 + 8 = 19.
    // Switches and enums differ from the continuous parameters in the lowest flag bit, and their
    // maximum is the last index, 6 for the seven shapes.
    const Expected table[] = {
        {0, "en_1", "Band 1 Enabled", "Band 1", 0x421, 1.0, 0.0},
        {1, "freq_1", "Band 1 Freq", "Band 1", 0x420, 1.0, 0.21152715},
        {4, "shape_1", "Band 1 Shape", "Band 1", 0x421, 6.0, 0.0},
        {10, "split_1", "Band 1 Split", "Band 1", 0x421, 2.0, 0.0},
        {19, "thresh_2", "Band 2 Dyn Thresh", "Band 2", 0x420, 1.0, 0.625},
        {88, "out_gain", "Output Gain", "", 0x420, 1.0, 0.5},
        {89, "bypass", "Bypass", "", 0x421, 1.0, 0.0},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.id);
        auto info = pv::clap_host::param_info(p.instance, e.index);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->id, id_of(e.id));
        EXPECT_STREQ(info->name, e.name);
        EXPECT_STREQ(info->module, e.module);
        EXPECT_EQ(info->flags, e.flags);
        EXPECT_EQ(info->cookie, nullptr);
        EXPECT_EQ(info->min_value, 0.0);
        EXPECT_EQ(info->max_value, e.max);
        // The expected defaults are decimals rounded to eight places, so they are compared with a
        // tolerance.
        EXPECT_NEAR(info->default_value, e.default_value, 1e-7);
    }
    EXPECT_FALSE(pv::clap_host::param_info(p.instance, 90));
}

TEST(ClapHost, ValuesAndTexts) {
    Plugin p;
    const clap_id freq_4 = id_of("freq_4");
    const clap_id shape_3 = id_of("shape_3");
    // This is the CLAP value of the default 1000 Hz; the text table below uses the same number.
    EXPECT_NEAR(p.value("freq_4"), 0.47060621, 1e-7);
    EXPECT_FALSE(pv::clap_host::param_value(p.instance, 12345));

    struct Text {
        const char* id;
        double value;
        const char* text;
    };
    const Text texts[] = {
        {"freq_4", 0.47060621, "1.0 kHz"}, {"freq_1", 0.21152715, "60.0 Hz"},
        {"shape_3", 6.0, "Band Pass"},     {"gain_2", 0.5, "0.0 dB"},
        {"q_1", 0.34829551, "1.00"},       {"bypass", 1.0, "On"},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(pv::clap_host::value_to_text(p.instance, id_of(t.id), t.value), t.text) << t.id;
    }
    // Cut to the host's buffer less one byte, terminated.
    EXPECT_EQ(pv::clap_host::value_to_text(p.instance, freq_4, 0.47060621, 4), "1.0");
    EXPECT_FALSE(pv::clap_host::value_to_text(p.instance, 12345, 0.5));

    EXPECT_EQ(pv::clap_host::text_to_value(p.instance, shape_3, "Low Cut"), 3.0);
    // The parser takes the number in Hz. The result is checked by turning it back into text, so
    // the test needs no knowledge of the frequency curve.
    const auto hz = pv::clap_host::text_to_value(p.instance, freq_4, "2500 Hz");
    ASSERT_TRUE(hz);
    EXPECT_EQ(pv::clap_host::value_to_text(p.instance, freq_4, *hz), "2.5 kHz");
    // The display form with kHz is not accepted as input, so a text from value_to_text need not
    // parse back.
    EXPECT_FALSE(pv::clap_host::text_to_value(p.instance, freq_4, "2.5 kHz"));
    EXPECT_FALSE(pv::clap_host::text_to_value(p.instance, 12345, "1"));

    // Modulation moves the value that hosts read, never the saved one.
    p.set("gain_4", 0.5);
    InputEvents mod;
    // The offset is in CLAP units and adds to the base: 0.5 + 0.25 = 0.75, and 0.75 * 36 - 18 = 9
    // dB. The saved entry stays at the base value of 0 dB.
    mod.param_mod(0, id_of("gain_4"), 0.25);
    p.params().flush(p.instance.plugin(), mod.clap(), nullptr);
    EXPECT_DOUBLE_EQ(p.value("gain_4"), 0.75);
    EXPECT_EQ(pv::clap_host::value_to_text(p.instance, id_of("gain_4"), p.value("gain_4")),
              "9.0 dB");
    EXPECT_EQ(saved_entry(p.save(), "gain_4"), R"({"f32":0.0})");
    // An enum's CLAP value is its index; modulation of one step moves it by one variant.
    p.set("shape_3", 2.0);
    InputEvents enum_mod;
    enum_mod.param_mod(0, shape_3, 1.0);
    p.params().flush(p.instance.plugin(), enum_mod.clap(), nullptr);
    // Index 2 plus one step reads as 3, the Low Cut that text_to_value gave above, while the
    // document still holds the base shape.
    EXPECT_DOUBLE_EQ(p.value("shape_3"), 3.0);
    EXPECT_EQ(saved_entry(p.save(), "shape_3"), R"({"string":"high_shelf"})");
}

TEST(ClapHost, AudioPortsAndConfigurations) {
    Plugin p;
    const clap_plugin* plugin = p.instance.plugin();
    const auto* ports = p.instance.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    const auto* configs =
        p.instance.extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    EXPECT_EQ(ports->count(plugin, true), 1u);
    EXPECT_EQ(ports->count(plugin, false), 1u);
    clap_audio_port_info in{}, out{};
    ASSERT_TRUE(ports->get(plugin, 0, true, &in));
    ASSERT_TRUE(ports->get(plugin, 0, false, &out));
    // The refused call gets the struct that was already filled, so the checks below would also
    // notice if it had overwritten the port's data.
    EXPECT_FALSE(ports->get(plugin, 1, true, &in));
    EXPECT_EQ(in.id, 0u);
    EXPECT_STREQ(in.name, "Input");
    EXPECT_EQ(in.flags, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ(in.channel_count, 2u);
    EXPECT_STREQ(in.port_type, "stereo");
    // Each port names the other's id as its in-place partner: the input has id 0 and points to 1,
    // the output the reverse.
    EXPECT_EQ(in.in_place_pair, 1u);
    EXPECT_EQ(out.id, 1u);
    EXPECT_STREQ(out.name, "Output");
    EXPECT_EQ(out.in_place_pair, 0u);

    EXPECT_EQ(configs->count(plugin), 2u);
    clap_audio_ports_config config{};
    EXPECT_FALSE(configs->get(plugin, 2, &config));
    ASSERT_TRUE(configs->get(plugin, 0, &config));
    EXPECT_STREQ(config.name, "Stereo");
    ASSERT_TRUE(configs->get(plugin, 1, &config));
    EXPECT_EQ(config.id, 1u);
    EXPECT_STREQ(config.name, "Mono");
    EXPECT_EQ(config.input_port_count, 1u);
    EXPECT_EQ(config.output_port_count, 1u);
    EXPECT_TRUE(config.has_main_input);
    EXPECT_EQ(config.main_input_channel_count, 1u);
    EXPECT_STREQ(config.main_input_port_type, "mono");
    EXPECT_TRUE(config.has_main_output);
    EXPECT_EQ(config.main_output_channel_count, 1u);
    EXPECT_STREQ(config.main_output_port_type, "mono");

    EXPECT_FALSE(configs->select(plugin, 2));
    // Selecting happens while the instance is not activated. The ports extension must then
    // describe the new layout, which the next checks read back.
    ASSERT_TRUE(configs->select(plugin, 1));
    ASSERT_TRUE(ports->get(plugin, 0, true, &in));
    EXPECT_EQ(in.channel_count, 1u);
    EXPECT_STREQ(in.port_type, "mono");
}

// Works on the half-open range from..to, which must not be empty because its size is the divisor.
// The sum is kept in double so that thousands of float squares add up without visible rounding.
double rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        sum += static_cast<double>(x[i]) * x[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Band 4 (bell at 1 kHz, Q 1) at +6 dB: a 1 kHz sine comes out 6 dB louder with separate or
// shared buffers, in the mono layout, and when the host hands fewer channels than the layout.
TEST(ClapHost, BellGainAtItsCentre) {
    constexpr uint32_t block = 512;
    constexpr uint32_t blocks = 60;
    struct Case {
        const char* what;
        bool mono_layout;
        uint32_t in_channels, out_channels;
        bool in_place;
    };
    const Case cases[] = {
        {"stereo, separate buffers", false, 2, 2, false},
        {"stereo, shared buffers", false, 2, 2, true},
        {"mono layout", true, 1, 1, false},
        {"stereo layout, one host channel", false, 1, 1, false},
    };
    std::vector<std::vector<float>> results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plugin p;
        if (c.mono_layout) {
            const auto* configs =
                p.instance.extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
            // The layout has to be chosen before activate.
            ASSERT_TRUE(configs->select(p.instance.plugin(), 1));
        }
        ASSERT_TRUE(p.instance.activate(48000.0, 1, block));
        ASSERT_TRUE(p.instance.start_processing());
        InputEvents events;
        events.param_value(0, id_of("en_4"), 1.0);
        // Gains span -18 to +18 dB, so +6 dB is 24 / 36, about 0.667.
        events.param_value(0, id_of("gain_4"), (6.0 + 18.0) / 36.0);
        std::vector<float> input, output;
        for (uint32_t b = 0; b < blocks; ++b) {
            // The buffers are rebuilt for each block because processing in place overwrites the
            // input. For the same reason the sine is also collected in a separate vector.
            AudioBuffers audio(c.in_channels, c.out_channels, block, c.in_place);
            for (uint32_t i = 0; i < block; ++i) {
                // The time counts from the first block, so the phase runs on across block borders;
                // a jump there would add other frequencies to the measurement.
                const double t = static_cast<double>(b * block + i) / 48000.0;
                const auto x =
                    static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
                for (auto& channel : audio.input) {
                    channel[i] = x;
                }
                input.push_back(x);
            }
            // The events go in with the first block alone; the parameters keep their values
            // afterwards.
            EXPECT_EQ(audio.process(p.instance, b == 0 ? &events : nullptr, nullptr),
                      CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
            // Takes the last channel, the right one in stereo, so a case that filled just the
            // first channel would fail.
            const auto& out = audio.result(c.out_channels - 1);
            output.insert(output.end(), out.begin(), out.end());
        }
        // The last 9600 of 30720 samples are 0.2 s, exactly 200 periods of the sine, so the RMS is
        // not skewed by a partial period.
        const size_t from = output.size() - 9600; // well past the 15 ms glide
        const double gain_db =
            20.0 * std::log10(rms(output, from, output.size()) / rms(input, from, input.size()));
        EXPECT_NEAR(gain_db, 6.0, 0.05);
        results.push_back(std::move(output));
    }
    // Separate and shared buffers must agree to the last bit, not merely in loudness.
    EXPECT_EQ(results[0], results[1]);
}

// A host that deactivates and activates again at another rate: band 4's +6 dB bell stays at
// 1 kHz, designed for the rate of the latest activation.
TEST(ClapHost, ReactivationAtAnotherRateMovesTheEngineToIt) {
    Plugin p;
    p.set("en_4", 1.0);
    p.set("gain_4", (6.0 + 18.0) / 36.0);
    for (double rate : {44100.0, 96000.0, 48000.0}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(p.instance.activate(rate, 1, 4096));
        ASSERT_TRUE(p.instance.start_processing());
        AudioBuffers audio(2, 2, 4096, false);
        for (uint32_t i = 0; i < 4096; ++i) {
            const double t = static_cast<double>(i) / rate;
            audio.input[0][i] = audio.input[1][i] =
                static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
        }
        audio.process(p.instance, nullptr, nullptr);
        // The last 20 periods, long after the filter has settled.
        const size_t from = 4096 - static_cast<size_t>(std::lround(20.0 * rate / 1000.0));
        const double gain_db =
            20.0 * std::log10(rms(audio.output[0], from, 4096) / rms(audio.input[0], from, 4096));
        EXPECT_NEAR(gain_db, 6.0, 0.05);
        p.instance.deactivate();
    }
}

// Band 1 as a bell at 100 Hz, Q 16, +18 dB, rung by an impulse, still rings a block later,
// unless the host resets the plug-in or restarts processing in between: then silence in gives
// silence out.
TEST(ClapHost, ResetAndStartOfProcessingClearTheFilters) {
    enum class Between { nothing, reset, restart };
    struct Case {
        const char* what;
        Between between;
    };
    for (const Case c : {Case{"running on", Between::nothing}, Case{"reset", Between::reset},
                         Case{"processing restarted", Between::restart}}) {
        SCOPED_TRACE(c.what);
        Plugin p;
        p.set("en_1", 1.0);
        p.set("freq_1", std::pow((100.0 - 20.0) / 19980.0, 0.25));
        p.set("q_1", 1.0);
        p.set("gain_1", 1.0);
        ASSERT_TRUE(p.instance.activate(48000.0, 1, 512));
        ASSERT_TRUE(p.instance.start_processing());
        AudioBuffers impulse(2, 2, 512, false);
        impulse.input[0][0] = impulse.input[1][0] = 1.0f;
        impulse.process(p.instance, nullptr, nullptr);
        if (c.between == Between::reset) {
            p.instance.plugin()->reset(p.instance.plugin());
        } else if (c.between == Between::restart) {
            p.instance.stop_processing();
            ASSERT_TRUE(p.instance.start_processing());
        }
        AudioBuffers silence(2, 2, 512, false);
        silence.process(p.instance, nullptr, nullptr);
        for (uint32_t ch = 0; ch < 2; ++ch) {
            float peak = 0.0f;
            for (float y : silence.output[ch]) {
                peak = std::max(peak, std::abs(y));
            }
            if (c.between == Between::nothing) {
                EXPECT_GT(peak, 1e-3f) << "channel " << ch; // still ringing, near 2e-3
            } else {
                EXPECT_EQ(peak, 0.0f) << "channel " << ch;
            }
        }
    }
}

// Output gain at -6 dB has settled; bypass switched on at sample 100 is heard from there on:
// earlier samples carry the gain, later ones are the input bit for bit.
TEST(ClapHost, EventTakesEffectAtItsSample) {
    Plugin p;
    ASSERT_TRUE(p.instance.activate(48000.0, 1, 1024));
    ASSERT_TRUE(p.instance.start_processing());
    InputEvents gain;
    gain.param_value(0, id_of("out_gain"), (-6.0 + 18.0) / 36.0);
    // 1024 samples at 48 kHz are about 21 ms, longer than the 15 ms glide, so the gain stands
    // still when the measured block begins.
    AudioBuffers settle(2, 2, 1024, true);
    settle.process(p.instance, &gain, nullptr);

    AudioBuffers audio(2, 2, 256, false);
    for (uint32_t i = 0; i < 256; ++i) {
        // A ramp rather than a constant: neighbouring samples differ by 0.001, or about 0.0005
        // after the gain, well above the 1e-5 tolerance, so a shift by one sample would show. The
        // right channel is negated so that swapped channels show too.
        audio.input[0][i] = 0.5f + 0.001f * static_cast<float>(i);
        audio.input[1][i] = -audio.input[0][i];
    }
    InputEvents bypass;
    bypass.param_value(100, id_of("bypass"), 1.0);
    audio.process(p.instance, &bypass, nullptr);
    const float g = std::pow(10.0f, -6.0f / 20.0f);
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < 100) {
            ASSERT_NEAR(audio.output[0][i], audio.input[0][i] * g, 1e-5f) << i;
        } else {
            ASSERT_EQ(audio.output[0][i], audio.input[0][i]) << i;
            ASSERT_EQ(audio.output[1][i], audio.input[1][i]) << i;
        }
    }
}

TEST(ClapHost, DefaultStateByteForByte) {
    Plugin p;
    MemoryOStream out;
    ASSERT_TRUE(p.instance.state()->save(p.instance.plugin(), out.clap()));
    const std::string expected = default_document();
    // Stops the test on a size mismatch, since the loop below reads the first eight bytes.
    ASSERT_EQ(out.bytes.size(), expected.size() + 8);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(out.bytes[i], static_cast<uint8_t>(expected.size() >> (8 * i))) << i;
    }
    EXPECT_EQ(std::string(out.bytes.begin() + 8, out.bytes.end()), expected);
}

TEST(ClapHost, StateThroughThreeByteStreams) {
    Plugin a;
    a.set("gain_2", 0.75); // +9 dB
    a.set("shape_5", 5.0); // notch
    a.set("bypass", 1.0);
    MemoryOStream out(3);
    ASSERT_TRUE(a.instance.state()->save(a.instance.plugin(), out.clap()));
    // Shows that the save really went out in small pieces and that the plug-in carried on after
    // each partial write.
    EXPECT_GT(out.calls, 100);
    MemoryIStream in(out.bytes, 3);

    Plugin b;
    ASSERT_TRUE(b.instance.state()->load(b.instance.plugin(), in.clap()));
    // The load must have consumed the stream to its end.
    EXPECT_EQ(in.position, in.bytes.size());
    EXPECT_EQ(b.save(), a.save());
    EXPECT_DOUBLE_EQ(b.value("gain_2"), 0.75);
    EXPECT_DOUBLE_EQ(b.value("shape_5"), 5.0);
}

TEST(ClapHost, UnreadableDocumentsChangeNothing) {
    const std::string doc = document_with("gain_1", R"({"f32":5.0})");
    const std::string body = doc.substr(1, doc.size() - 2); // members without the braces
    struct Case {
        const char* what;
        std::string document;
    };
    // A kind such as f64 makes the whole document unreadable. A known kind on the wrong parameter,
    // such as a bool on gain_1, merely skips that entry, as LoadedValuesAndTheirTexts shows.
    const Case cases[] = {
        {"f64 value", document_with("gain_1", R"({"f64":1.0})")},
        {"f32 null", document_with("gain_2", R"({"f32":null})")},
        {"two kinds", document_with("gain_2", R"({"f32":1.0,"bool":true})")},
        {"bare number", document_with("gain_2", "1.0")},
        {"no fields", R"({"params":{"gain_1":{"f32":5.0}}})"},
        {"no params", R"({"fields":{}})"},
        {"second params", "{" + body + R"(,"params":{}})"},
        {"second version", "{" + body + R"(,"version":"1.2.0"})"},
        {"text after the document", doc + "x"},
        {"not JSON", "garbage"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plugin p;
        // 0.25 is -9 dB, not the default, so a failed load that reset the parameters would be
        // noticed as well as one that applied part of the document.
        p.set("gain_3", 0.25);
        const std::string before = p.save();
        EXPECT_FALSE(p.load(c.document));
        EXPECT_EQ(p.save(), before);
    }
    // The control: the same entries in a readable document do apply.
    Plugin p;
    EXPECT_TRUE(p.load(doc));
    EXPECT_EQ(saved_entry(p.save(), "gain_1"), R"({"f32":5.0})");
}

TEST(ClapHost, StreamsThatEndEarlyOrClaimTooMuch) {
    Plugin p;
    p.set("gain_3", 0.25);
    const std::string before = p.save();
    const std::string doc = document_with("gain_3", R"({"f32":1.0})");

    MemoryIStream full = pv::test::framed(doc);
    std::vector<uint8_t> cut(full.bytes.begin(), full.bytes.end() - 1);
    MemoryIStream short_stream(cut, 3);
    EXPECT_FALSE(p.instance.state()->load(p.instance.plugin(), short_stream.clap()));
    MemoryIStream only_prefix(std::vector<uint8_t>(full.bytes.begin(), full.bytes.begin() + 5));
    EXPECT_FALSE(p.instance.state()->load(p.instance.plugin(), only_prefix.clap()));

    for (uint64_t length : {uint64_t{1} << 63, ~uint64_t{0}, uint64_t{1} << 40}) {
        std::vector<uint8_t> bytes(8);
        for (int i = 0; i < 8; ++i) {
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
        }
        bytes.insert(bytes.end(), doc.begin(), doc.end());
        MemoryIStream huge(bytes);
        EXPECT_FALSE(p.instance.state()->load(p.instance.plugin(), huge.clap())) << length;
    }
    EXPECT_EQ(p.save(), before);

    MemoryOStream failing;
    failing.fail_after = 20;
    EXPECT_FALSE(p.instance.state()->save(p.instance.plugin(), failing.clap()));
}

// Loaded floats are written back by the float text rule; a value that is infinite in single
// precision, or an enum index outside the variants, is skipped.
TEST(ClapHost, LoadedValuesAndTheirTexts) {
    struct Case {
        const char* id;
        const char* loaded;
        const char* saved;
    };
    // Finite values beyond the range come back as loaded: 30 stays 30.0 on gain_1, whose CLAP
    // value 1.0 stands for 18 dB. Enum strings must match the saved spelling exactly, so "Notch"
    // is skipped, and an i32 is taken as the index.
    const Case cases[] = {
        {"out_gain", R"({"f32":0.0})", R"({"f32":0.0})"},
        {"out_gain", R"({"f32":-0.0})", R"({"f32":-0.0})"},
        {"out_gain", R"({"f32":-18})", R"({"f32":-18.0})"},
        {"out_gain", R"({"f32":0.5})", R"({"f32":0.5})"},
        {"out_gain", R"({"f32":0.1})", R"({"f32":0.1})"},
        {"out_gain", R"({"f32":126.875})", R"({"f32":126.875})"},
        {"out_gain", R"({"f32":1e-7})", R"({"f32":1e-7})"},
        {"out_gain", R"({"f32":3e13})", R"({"f32":3e+13})"},
        {"freq_1", R"({"f32":1000})", R"({"f32":1000.0})"},
        {"gain_1", R"({"f32":30})", R"({"f32":30.0})"},
        {"gain_1", R"({"f32":1e39})", R"({"f32":2.5})"},  // infinite as f32: skipped
        {"gain_1", R"({"bool":true})", R"({"f32":2.5})"}, // wrong kind: skipped
        {"shape_3", R"({"string":"notch"})", R"({"string":"notch"})"},
        {"shape_3", R"({"string":"Notch"})", R"({"string":"low_shelf"})"},
        {"shape_3", R"({"i32":5})", R"({"string":"notch"})"},
        {"shape_3", R"({"i32":7})", R"({"string":"low_shelf"})"}, // out of range: skipped
        {"shape_3", R"({"i32":-1})", R"({"string":"low_shelf"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.loaded);
        Plugin p;
        // The starting values, 2.5 dB and low_shelf, differ from the defaults, so a skipped entry
        // shows up as the old value and not as a reset.
        p.set("gain_1", (2.5 + 18.0) / 36.0);
        p.set("shape_3", 1.0);
        // Skipping an entry does not fail the load; it still returns true.
        ASSERT_TRUE(p.load(document_with(c.id, c.loaded)));
        const std::string saved = p.save();
        EXPECT_EQ(saved_entry(saved, c.id), c.saved);
    }
    // No version, an id that names no parameter: the rest still applies.
    std::string doc = document_with("gain_2", R"({"f32":4.0})");
    // Erases from position 1, just behind the opening brace, so the document stays valid JSON
    // without its version.
    doc.erase(1, std::string(R"("version":"1.2.0",)").size());
    const std::string params_key = R"("params":{)";
    // Bands end at 8, so gain_9 is unknown. It goes in as the first entry, which shows that the
    // ones after it are still read.
    doc.insert(doc.find(params_key) + params_key.size(), R"("gain_9":{"f32":1.0},)");
    Plugin p;
    ASSERT_TRUE(p.load(doc));
    EXPECT_EQ(saved_entry(p.save(), "gain_2"), R"({"f32":4.0})");
    EXPECT_EQ(saved_entry(p.save(), "gain_9"), "<missing>");
}

// A load while activated leaves the plug-in as a fresh activation with those values would:
// no glide towards the loaded values, and cleared filters.
TEST(ClapHost, LoadWhileActivatedResetsSmoothersAndFilters) {
    // This instance is never activated; it just turns the wanted settings into a document.
    Plugin target;
    target.set("en_4", 1.0);
    target.set("gain_4", (-6.0 + 18.0) / 36.0);
    target.set("freq_4", 0.6);
    target.set("out_gain", (3.0 + 18.0) / 36.0);
    const std::string doc = target.save();

    // Makes one block of a continuous signal with a different frequency and level in each channel.
    // The buffers are shared, so the result is read from input after processing.
    auto signal = [](uint32_t block, uint32_t frames) {
        AudioBuffers audio(2, 2, frames, true);
        for (uint32_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(block * frames + i) / 48000.0;
            audio.input[0][i] =
                static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
            audio.input[1][i] =
                static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * 3000.0 * t));
        }
        return audio;
    };

    Plugin running;
    ASSERT_TRUE(running.instance.activate(48000.0, 1, 256));
    ASSERT_TRUE(running.instance.start_processing());
    InputEvents other;
    other.param_value(0, id_of("en_4"), 1.0);
    // 0.9 is 14.4 dB, far from the -6 dB in the document, so a glide between the two would be
    // clearly audible in the comparison.
    other.param_value(0, id_of("gain_4"), 0.9);
    // Eight blocks fill the filters with history and let the gain settle before the load.
    for (uint32_t b = 0; b < 8; ++b) {
        AudioBuffers audio = signal(b, 256);
        audio.process(running.instance, b == 0 ? &other : nullptr, nullptr);
    }
    ASSERT_TRUE(running.load(doc));

    Plugin fresh;
    // The reference loads before it is activated, so it starts out with the document's values in
    // place.
    ASSERT_TRUE(fresh.load(doc));
    ASSERT_TRUE(fresh.instance.activate(48000.0, 1, 256));
    ASSERT_TRUE(fresh.instance.start_processing());

    // Both instances get the same continuation of the signal, from block 8 on. The comparison is
    // exact, so leftover filter history or an unfinished glide in the running one would fail it.
    for (uint32_t b = 8; b < 12; ++b) {
        AudioBuffers a = signal(b, 256);
        AudioBuffers f = signal(b, 256);
        a.process(running.instance, nullptr, nullptr);
        f.process(fresh.instance, nullptr, nullptr);
        ASSERT_EQ(a.input[0], f.input[0]) << "block " << b;
        ASSERT_EQ(a.input[1], f.input[1]) << "block " << b;
    }
}

} // namespace
