// The equalizer's saved state: its exact default document, round trips and the load rules.
#include "src/saved_state.h"

#include "framework/state/state_reader.h"
#include "framework/state/state_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace pv {
namespace {

// The default document spelled out group by group, in byte order of the ids.
std::string default_document() {
    // Each entry starts with a comma, which is why bypass has to be written before the first
    // group.
    const auto group = [](const char* id, auto value_of) {
        std::string s;
        for (int n = 1; n <= 8; ++n)
            s += std::string(",\"") + id + "_" + std::to_string(n) + "\":{" + value_of(n) + "}";
        return s;
    };
    // Wraps a fixed text as a function of the band number, so that group can call it the same way
    // as the one for freq, where each band has its own default.
    const auto same = [](const char* v) { return [v](int) { return std::string(v); }; };
    const char* freqs[] = {"60.0",   "150.0",  "400.0",   "1000.0",
                           "2500.0", "5000.0", "10000.0", "16000.0"};
    // out_gain has no band number and falls between mode and q in byte order, so it stands between
    // their groups.
    return std::string("{\"version\":\"1.2.0\",\"params\":{\"bypass\":{\"bool\":false}") +
           group("dyn", same("\"f32\":0.0")) + group("en", same("\"bool\":false")) +
           group("freq", [&](int n) { return std::string("\"f32\":") + freqs[n - 1]; }) +
           group("gain", same("\"f32\":0.0")) + group("mode", same("\"string\":\"stereo\"")) +
           ",\"out_gain\":{\"f32\":0.0}" + group("q", same("\"f32\":1.0")) +
           group("shape", same("\"string\":\"bell\"")) +
           group("slope", same("\"string\":\"12db\"")) + group("solo", same("\"bool\":false")) +
           group("split", same("\"string\":\"normal\"")) + group("thresh", same("\"f32\":-18.0")) +
           "},\"fields\":{\"editor-state\":\"{\\\"size\\\":[900,500]}\"}}";
}

// One independent equalizer per object. The listing is built from params, so params must stay
// declared before it.
struct Eq {
    std::shared_ptr<EqParams> params = construct_params();
    ParamListing listing = make_param_listing(params);

    // If the writer returns nothing, value() throws and the running test fails.
    std::string save() { return write_state_json(*params, listing.entries()).value(); }
    bool load(std::string_view text) { return load_state_json(*params, listing.entries(), text); }
    // The result of find_id is used unchecked, so the id must be one that the listing holds.
    Parameter& at(const char* id) { return *listing.find_id(id)->param; }
    // Gives every kind of parameter as a number: 0 or 1 for a switch, the index of the option for
    // a choice such as shape. Modulation is left out.
    float plain(const char* id) { return static_cast<float>(at(id).unmodulated_plain_value()); }
};

TEST(EqState, DefaultDocumentByteForByte) {
    Eq eq;
    const std::string expected = default_document();
    // The call with a ready listing and the one with the parameters alone must give the same text.
    EXPECT_EQ(eq.save(), expected);
    EXPECT_EQ(write_state_json(*eq.params), std::optional<std::string>(expected));
    // Eleven groups of eight bands make 88, and bypass and out_gain bring it to 90.
    EXPECT_EQ(build_plugin_state(*eq.params).params.size(), 90u);
}

TEST(EqState, RoundTripRestoresValuesAndSizeButNotModulationOrRequests) {
    Eq a;
    // Spreads the values over 0 to 1: 0, 0.37, 0.74, then 0.10, because 111 % 101 is 10. As 37 and
    // 101 share no factor, no value repeats among the 90 parameters.
    for (size_t i = 0; i < a.listing.size(); ++i)
        a.listing[i].param->set_normalized(static_cast<float>((i * 37) % 101) / 100.0f);
    // Modulation and the requested size are set so that the test can show they stay out of the
    // document.
    a.at("gain_4").set_modulation(0.3f);
    a.at("shape_2").set_modulation(0.5f);
    a.params->editor_state->set_size({1234, 567});
    a.params->editor_state->set_requested_size(WindowSize{800, 450});
    const std::string saved = a.save();
    // Unmodulated values only.
    ASSERT_NE(a.at("gain_4").plain_value(), a.at("gain_4").unmodulated_plain_value());
    EXPECT_EQ(read_state_json(saved)->params.at("gain_4"),
              SavedParamValue::f32(static_cast<float>(a.at("gain_4").unmodulated_plain_value())));

    Eq b;
    ASSERT_TRUE(b.load(saved));
    // Exact comparison is intended: both the plain and the normalized value must come back without
    // any rounding drift.
    for (size_t i = 0; i < a.listing.size(); ++i) {
        EXPECT_EQ(b.listing[i].param->unmodulated_plain_value(),
                  a.listing[i].param->unmodulated_plain_value())
            << a.listing[i].id;
        EXPECT_EQ(b.listing[i].param->unmodulated_normalized(),
                  a.listing[i].param->unmodulated_normalized())
            << a.listing[i].id;
    }
    EXPECT_EQ(b.params->editor_state->size(), (WindowSize{1234, 567}));
    // The 800 by 450 request of the first equalizer must not turn up in the second one.
    EXPECT_FALSE(b.params->editor_state->requested_size().has_value());
    EXPECT_EQ(b.save(), saved);
}

// The load succeeds in each case, and an entry that does not fit is skipped on its own. A float
// takes f32, a switch takes bool, and a choice takes either its exact string id or an i32 index.
// Shape indices run from 0 to 6, so 5 selects notch while 7 and -1 leave bell. For gain_1, 1e39 is
// read as infinity and skipped, but -1e30 is finite and is kept although far out of range.
TEST(EqState, LoadRulesPerEntry) {
    const struct {
        const char* entry; // one "params" entry
        const char* id;    // the parameter looked at
        float expected;    // its unmodulated plain value after the load (default if skipped)
    } cases[] = {
        {R"("freq_4":{"f32":1000})", "freq_4", 1000.0f},
        {R"("freq_1":{"f32":1234.5})", "freq_1", 1234.5f},
        {R"("gain_1":{"bool":true})", "gain_1", 0.0f},
        {R"("gain_1":{"string":"1"})", "gain_1", 0.0f},
        {R"("gain_1":{"f32":30})", "gain_1", 30.0f},
        {R"("gain_1":{"f32":-1e30})", "gain_1", -1e30f},
        {R"("gain_1":{"f32":1e39})", "gain_1", 0.0f},
        {R"("gain_1":{"f32":-1e39})", "gain_1", 0.0f},
        {R"("gain_1":{"f32":1e400})", "gain_1", 0.0f},
        {R"("thresh_1":{"f32":-17.3})", "thresh_1", -17.3f},
        {R"("shape_3":{"string":"notch"})", "shape_3", 5.0f},
        {R"("shape_3":{"string":"Notch"})", "shape_3", 0.0f},
        {R"("shape_3":{"string":"Low Shelf"})", "shape_3", 0.0f},
        {R"("shape_3":{"i32":5})", "shape_3", 5.0f},
        {R"("shape_3":{"i32":7})", "shape_3", 0.0f},
        {R"("shape_3":{"i32":-1})", "shape_3", 0.0f},
        {R"("shape_3":{"f32":5})", "shape_3", 0.0f},
        {R"("mode_2":{"string":"side"})", "mode_2", 2.0f},
        {R"("slope_8":{"string":"24db"})", "slope_8", 1.0f},
        {R"("split_1":{"string":"transient"})", "split_1", 1.0f},
        {R"("en_1":{"bool":true})", "en_1", 1.0f},
        {R"("en_1":{"i32":1})", "en_1", 0.0f},
        {R"("en_1":{"string":"on"})", "en_1", 0.0f},
        {R"("bypass":{"bool":true})", "bypass", 1.0f},
        {R"("gain_9":{"f32":5},"gain_8":{"f32":5})", "gain_8", 5.0f},
        {R"("gain_2":{"f32":3},"gain_2":{"f32":4})", "gain_2", 4.0f},
    };
    // A new equalizer for each case, so a skipped entry shows the default and not the value left
    // by an earlier case.
    for (const auto& c : cases) {
        Eq eq;
        const std::string doc = std::string(R"({"params":{)") + c.entry + R"(},"fields":{}})";
        ASSERT_TRUE(eq.load(doc)) << c.entry;
        EXPECT_EQ(eq.plain(c.id), c.expected) << c.entry;
    }

    // Out of range stays, normalized 1, and is saved back as it came.
    Eq eq;
    ASSERT_TRUE(eq.load(R"({"params":{"gain_1":{"f32":30}},"fields":{}})"));
    EXPECT_EQ(eq.at("gain_1").unmodulated_normalized(), 1.0f);
    // The top of the gain range is 18, at normalized 1. A save that worked from the normalized
    // value would write 18.0 here and lose the 30.
    EXPECT_NE(eq.save().find(R"("gain_1":{"f32":30.0})"), std::string::npos);
}

TEST(EqState, ParametersMissingFromTheDocumentKeepTheirValues) {
    Eq eq;
    // Gain runs evenly from -18 to 18, so 0.75 is the plain value 9; the 1.0 below picks the last
    // shape, index 6. Both differ from the defaults, so a load that reset unnamed parameters would
    // be noticed.
    eq.at("gain_2").set_normalized(0.75f);
    eq.at("shape_5").set_normalized(1.0f);
    eq.params->editor_state->set_size({1000, 600});
    // The documents differ in version and key order only. An old, empty or absent version must not
    // change how the values are loaded.
    for (const char* doc : {R"({"params":{"gain_1":{"f32":6}},"fields":{}})",
                            R"({"version":"0.0.1","params":{"gain_1":{"f32":6}},"fields":{}})",
                            R"({"fields":{},"version":"","params":{"gain_1":{"f32":6}}})"}) {
        ASSERT_TRUE(eq.load(doc));
        EXPECT_EQ(eq.plain("gain_1"), 6.0f);
        EXPECT_EQ(eq.plain("gain_2"), 9.0f);
        EXPECT_EQ(eq.plain("shape_5"), 6.0f);
        // With no editor-state among the fields, the size is left alone as well.
        EXPECT_EQ(eq.params->editor_state->size(), (WindowSize{1000, 600}));
    }
}

// Gain 0 is normalized 0.5, and the modulation of 0.25 raises it to 0.75, which is 9. The load
// replaces the value underneath, and the save writes that value without the modulation.
TEST(EqState, ModulationStaysOnTopOfALoadedValue) {
    Eq eq;
    eq.at("gain_1").set_modulation(0.25f);
    ASSERT_TRUE(eq.load(R"({"params":{"gain_1":{"f32":0}},"fields":{}})"));
    EXPECT_EQ(eq.at("gain_1").unmodulated_normalized(), 0.5f);
    EXPECT_EQ(eq.at("gain_1").normalized(), 0.75f);
    EXPECT_EQ(eq.params->bands[0].gain.plain(), 9.0f);
    EXPECT_NE(eq.save().find(R"("gain_1":{"f32":0.0})"), std::string::npos);
}

// The size must be exactly two integers from 0 to 4294967295; 1200.0, a quoted number or
// 4294967296 is refused. The pair is taken whole or not at all, so [1200] does not change the
// width alone. Other keys and surrounding white space do no harm.
TEST(EqState, EditorStateField) {
    const struct {
        const char* text;
        WindowSize expected;
    } cases[] = {
        {R"({"size":[1200,700]})", {1200, 700}},
        {" {\"other\":null,\"size\":[10,20]}\r\n", {10, 20}},
        {R"({"size":[0,4294967295]})", {0, 4294967295u}},
        {R"({"size":[1200]})", {900, 500}},
        {R"({"size":[1200,700,1]})", {900, 500}},
        {R"({"size":[-1,700]})", {900, 500}},
        {R"({"size":[1200.0,700]})", {900, 500}},
        {R"({"size":[4294967296,700]})", {900, 500}},
        {R"({"size":["1200",700]})", {900, 500}},
        {R"({"size":{"w":1200}})", {900, 500}},
        {R"({"width":1200})", {900, 500}},
        {R"([1200,700])", {900, 500}},
        {R"({"size":[1200,700]} x)", {900, 500}},
        {"not json", {900, 500}},
        {"", {900, 500}},
    };
    for (const auto& c : cases) {
        Eq eq;
        // The request and the open flag are given values before the load, to show that neither a
        // good nor a bad text touches them.
        eq.params->editor_state->set_requested_size(WindowSize{1, 2});
        eq.params->editor_state->set_open(true);
        PersistedFields fields{{"editor-state", c.text}};
        // Calling this step directly lets the table hold the plain field text, without escaping it
        // into a document.
        load_persisted_fields(*eq.params, fields);
        EXPECT_EQ(eq.params->editor_state->size(), c.expected) << c.text;
        EXPECT_EQ(eq.params->editor_state->requested_size(), std::optional(WindowSize{1, 2}));
        EXPECT_TRUE(eq.params->editor_state->is_open());
    }
    // Only the exact key counts; an unreadable editor-state does not stop the parameters.
    Eq eq;
    // These keys differ from editor-state by case, a trailing space and a band suffix. None of
    // them may set the size.
    ASSERT_TRUE(eq.load(R"({"params":{"gain_1":{"f32":2}},"fields":{"Editor-State":)"
                        R"("{\"size\":[1,1]}","editor-state ":"{\"size\":[2,2]}",)"
                        R"("editor-state_1":"{\"size\":[3,3]}"}})"));
    EXPECT_EQ(eq.params->editor_state->size(), (WindowSize{900, 500}));
    ASSERT_TRUE(eq.load(R"({"params":{"gain_1":{"f32":3}},"fields":{"editor-state":"[1]"}})"));
    EXPECT_EQ(eq.plain("gain_1"), 3.0f);
    EXPECT_EQ(eq.params->editor_state->size(), (WindowSize{900, 500}));
}

// Returns the key without the suffix together with the value, or nothing if the key does not end
// in the suffix.
TEST(EqState, StripBandSuffix) {
    using R = std::optional<std::pair<std::string, std::string>>;
    EXPECT_EQ(strip_band_suffix("_1", "gain_1", "v"), R({"gain", "v"}));
    EXPECT_EQ(strip_band_suffix("_1", "_1", "v"), R({"", "v"}));
    // This key ends in "11", not "_1", so band 11 is not mistaken for band 1.
    EXPECT_EQ(strip_band_suffix("_1", "gain_11", "v"), R());
    EXPECT_EQ(strip_band_suffix("_1", "gain_2", "v"), R());
    EXPECT_EQ(strip_band_suffix("_1", "1", "v"), R());
}

// The document has to be read in full before anything is applied. In the second one gain_1 is good
// and comes before the broken gain_2, yet it must not be set.
TEST(EqState, UnreadableDocumentsChangeNothing) {
    const char* const docs[] = {
        R"({"params":{"gain_1":{"f64":1.0}},"fields":{}})",
        R"({"params":{"gain_1":{"f32":6},"gain_2":{"f32":null}},"fields":{}})",
        R"({"params":{"gain_1":{"f32":6,"bool":true}},"fields":{}})",
        R"({"params":{"gain_1":6},"fields":{}})",
        R"({"params":{"gain_1":{"f32":6}}})",
        R"({"fields":{"editor-state":"{\"size\":[1200,700]}"}})",
        R"({"params":{"gain_1":{"f32":6}},"fields":{"editor-state":"{\"size\":[1200,700]}"}} 1)",
        "",
    };
    for (const char* doc : docs) {
        Eq eq;
        // Moves one parameter off its default, so a failed load that reset everything would show
        // up in the save.
        eq.at("freq_3").set_normalized(0.9f);
        const std::string before = eq.save();
        int hooks = 0;
        // Both callbacks raise the same counter, so zero means that neither the re-preparation nor
        // the notice ran.
        EXPECT_FALSE(load_state_json(
            *eq.params, eq.listing.entries(), doc, [&](std::span<const uint32_t>) { ++hooks; },
            [&] { ++hooks; }))
            << doc;
        EXPECT_EQ(eq.save(), before) << doc;
        EXPECT_EQ(hooks, 0);
    }
}

TEST(EqState, LoadStepsRunInOrderWithTheNamedParameters) {
    Eq eq;
    std::vector<std::string> named;
    std::vector<std::string> calls;
    // The callbacks run before load_state_json returns, so they can record into the local vectors
    // by reference.
    const bool ok = load_state_json(
        *eq.params, eq.listing.entries(),
        R"({"params":{"shape_1":{"string":"no"},"gain_1":{"bool":true},"gain_9":{"f32":1},)"
        R"("freq_2":{"f32":500}},"fields":{"editor-state":"{\"size\":[1200,700]}"}})",
        [&](std::span<const uint32_t> positions) {
            calls.push_back("reprepare");
            // The fields are in before re-preparation and the editor notice.
            EXPECT_EQ(eq.params->editor_state->size(), (WindowSize{1200, 700}));
            // The positions are indices into the listing passed to the load, so they are turned
            // back into ids for the check.
            for (uint32_t p : positions)
                named.push_back(eq.listing[p].id);
        },
        [&] { calls.push_back("notify"); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, (std::vector<std::string>{"reprepare", "notify"}));
    // shape_1 and gain_1 are named although their values were skipped, while the unknown gain_9 is
    // not. The ids come in byte order, not in the order of the document.
    EXPECT_EQ(named, (std::vector<std::string>{"freq_2", "gain_1", "shape_1"}));
}

// CLAP framing around the real document, three bytes per call.
TEST(EqState, ClapStreamsOfThreeBytesPerCall) {
    Eq a;
    a.at("q_7").set_normalized(0.8f);
    a.params->editor_state->set_size({1000, 700});
    std::string stream;
    // The callback takes at most three bytes and returns how many it took, so the writer has to
    // call again with the rest. Even the eight-byte length cannot go out in one call.
    ASSERT_TRUE(write_length_prefixed(a.save(), [&](const void* p, uint64_t n) -> int64_t {
        const size_t k = std::min<uint64_t>(n, 3);
        stream.append(static_cast<const char*>(p), k);
        return static_cast<int64_t>(k);
    }));
    const uint64_t length = a.save().size();
    uint64_t prefix = 0;
    // The stream starts with the document length as eight bytes, which count the text only and not
    // themselves.
    std::memcpy(&prefix, stream.data(), 8); // little-endian machine
    EXPECT_EQ(prefix, length);

    // Makes a source that ends after the given number of bytes. Each one has its own position
    // starting at 0, so the stream can be read again from the front. end is copied because the
    // callback outlives this call.
    const auto reader = [&](size_t end) {
        return [&stream, end, pos = size_t{0}](void* p, uint64_t n) mutable -> int64_t {
            // The inner min keeps the unsigned subtraction from wrapping. With end 10 and pos 9
            // one byte is given, and the next call returns 0 as the end of the stream.
            const size_t k = std::min<uint64_t>({n, 3, end - std::min(end, pos)});
            std::memcpy(p, stream.data() + pos, k);
            pos += k;
            return static_cast<int64_t>(k);
        };
    };
    Eq b;
    const std::string before = b.save();
    // Ends one byte early: no document, nothing changes.
    EXPECT_FALSE(read_length_prefixed(reader(stream.size() - 1)).has_value());
    EXPECT_EQ(b.save(), before);

    // The same bytes with the last one included now give the document, so the refusal above came
    // from the missing byte alone.
    const auto bytes = read_length_prefixed(reader(stream.size()));
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(b.load(*bytes));
    EXPECT_EQ(b.save(), a.save());
}

} // namespace
} // namespace pv
