// Saving and loading through IComponent, and the controller side's state calls.

#include <vector>

#include "tests/vst3/fixture.h"

#if PV_HAVE_CLAP_HOST
#include "tools/clap_host/host.h"
#endif

namespace pv::vst3_test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Saves through IComponent and compares the documents byte for byte, using this helper to return
// what getState wrote. Loads are checked by the controller's values or by saving again, so an
// unwanted change to any saved parameter shows up. The stream class can be told to refuse or
// shorten its operations, which lets the tests cover hosts whose streams fail or work in small
// portions. The controller's own state calls are expected to accept everything and alter nothing.
std::string save(vst3_host::PluginInstance& p) {
    vst3_host::MemoryStream stream;
    EXPECT_EQ(p.component->getState(&stream), kResultOk);
    return stream.bytes();
}

TEST_F(Vst3Test, DefaultDocumentIsTheBareJson) {
    const std::string doc = save(*plugin);
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // without scanning the document.
    EXPECT_EQ(
        doc.rfind(R"({"version":"1.2.0","params":{"bypass":{"bool":false},"dyn_1":{"f32":0.0},)",
                  0),
        0u);
    const std::string tail =
        R"("thresh_8":{"f32":-18.0}},"fields":{"editor-state":"{\"size\":[900,500]}"}})";
    // Without this check a document shorter than the tail would make the unsigned subtraction
    // below wrap around.
    ASSERT_GE(doc.size(), tail.size());
    EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
    // The document holds plain values under a type tag, not normalized ones: freq_4 is stored as
    // 1000.0, where a host sees about 0.4706.
    for (const char* entry : {R"("freq_4":{"f32":1000.0})", R"("mode_1":{"string":"stereo"})",
                              R"("out_gain":{"f32":0.0})", R"("shape_8":{"string":"bell"})",
                              R"("q_5":{"f32":1.0})", R"("slope_2":{"string":"12db"})"}) {
        EXPECT_NE(doc.find(entry), std::string::npos) << entry;
    }
}

#if PV_HAVE_CLAP_HOST
TEST_F(Vst3Test, DefaultDocumentEqualsTheClapOneWithoutItsLength) {
    std::string error;
    auto library = clap_host::Library::open(PV_PLUGIN_PATH, error);
    ASSERT_NE(library, nullptr) << error;
    clap_host::Host host;
    const auto* desc = library->factory()->get_plugin_descriptor(library->factory(), 0);
    ASSERT_NE(desc, nullptr);
    // Declared after the library and the host, so it is destroyed before both of them.
    clap_host::Instance clap(*library, host, desc->id);
    ASSERT_TRUE(clap.valid());
    clap_host::MemoryOStream out;
    ASSERT_TRUE(clap.state()->save(clap.plugin(), out.clap()));
    // Makes sure that skipping the first 8 bytes below stays inside the buffer.
    ASSERT_GT(out.bytes.size(), 8u);
    const std::string clap_doc(out.bytes.begin() + 8, out.bytes.end());
    EXPECT_EQ(save(*plugin), clap_doc);
}
#endif

TEST_F(Vst3Test, SavedStateRestoresAnotherInstance) {
    IEditController& ec = *plugin->controller;
    ec.setParamNormalized(param_id("gain_3"), 0.8);
    // 1.0 selects the last shape, so a choice stored as text is covered along with a number and a
    // switch. freq_1 is left at its default to check that the load does not disturb it.
    ec.setParamNormalized(param_id("shape_2"), 1.0);
    ec.setParamNormalized(param_id("bypass"), 1.0);
    const std::string doc = save(*plugin);

    auto other = make_instance();
    ASSERT_TRUE(other->start(48000.0, 512)); // a load while active re-prepares; still loads
    vst3_host::MemoryStream in(doc);
    ASSERT_EQ(other->component->setState(&in), kResultOk);
    for (const char* id : {"gain_3", "shape_2", "bypass", "freq_1"}) {
        EXPECT_NEAR(other->controller->getParamNormalized(param_id(id)),
                    ec.getParamNormalized(param_id(id)), 1e-6)
            << id;
    }
    // Values above are compared within a tolerance, but saving the restored instance must
    // reproduce the document exactly, so repeated saves and loads do not drift.
    EXPECT_EQ(save(*other), doc);
}

TEST_F(Vst3Test, LoadReadsFromTheStreamPositionToItsEnd) {
    auto source = make_instance();
    source->controller->setParamNormalized(param_id("gain_1"), 0.25);
    const std::string doc = save(*source);

    vst3_host::MemoryStream in("HOST-CHUNK" + doc);
    // The prefix is 10 bytes long. A load that went back to the start of the stream would meet it
    // and fail to parse.
    in.set_position(10);
    ASSERT_EQ(plugin->component->setState(&in), kResultOk);
    EXPECT_NEAR(plugin->controller->getParamNormalized(param_id("gain_1")), 0.25, 1e-6);

    // White space after the document is fine; other bytes make it unreadable.
    vst3_host::MemoryStream spaced(doc + " \n");
    EXPECT_EQ(plugin->component->setState(&spaced), kResultOk);
    vst3_host::MemoryStream trailing(doc + "x");
    EXPECT_EQ(plugin->component->setState(&trailing), kResultFalse);
}

TEST_F(Vst3Test, UnreadableDocumentsChangeNothing) {
    // Moves gain_1 off its default first, so a failed load that reset everything would be noticed
    // as well as one that applied something.
    plugin->controller->setParamNormalized(param_id("gain_1"), 0.25);
    const std::string before = save(*plugin);
    const std::string valid = before;
    // Among these are a missing section, a wrong type tag, a null, two tags on one value and a
    // number without a tag. Several name a gain that differs from the current one, so applying
    // entries before the whole document has been checked would change the next save.
    const std::string cases[] = {
        "",
        "{",
        "not json",
        R"({"version":"1.2.0","fields":{}})",
        R"({"version":"1.2.0","params":{}})",
        R"({"params":{"gain_1":{"f64":1.0}},"fields":{}})",
        R"({"params":{"gain_1":{"f32":null}},"fields":{}})",
        R"({"params":{"gain_1":{"f32":1.0,"bool":true}},"fields":{}})",
        R"({"params":{"gain_1":3.0},"fields":{}})",
        std::string(R"({"params":{"gain_2":{"f32":6.0}},"fields":{}})") + "x",
    };
    for (const std::string& bad : cases) {
        vst3_host::MemoryStream in(bad);
        EXPECT_EQ(plugin->component->setState(&in), kResultFalse) << bad;
        EXPECT_EQ(save(*plugin), before) << bad;
    }
    // A stream that cannot tell its position is refused too.
    vst3_host::MemoryStream refusing(valid);
    // The content is a document that would load, which leaves the failing position query as the
    // only reason to refuse.
    refusing.refuse_tell = true;
    EXPECT_EQ(plugin->component->setState(&refusing), kResultFalse);
    // A null stream is reported as a bad argument, distinct from kResultFalse for a stream or
    // document that could not be used.
    EXPECT_EQ(plugin->component->setState(nullptr), kInvalidArgument);
}

TEST_F(Vst3Test, SaveFailsWhenTheDocumentDidNotReachTheStream) {
    const std::string doc = save(*plugin);

    vst3_host::MemoryStream refusing;
    refusing.refuse_writes = true;
    EXPECT_EQ(plugin->component->getState(&refusing), kResultFalse);

    vst3_host::MemoryStream full;
    // Here the writes make no progress. getState has to give up with a failure and not keep trying
    // for the remaining bytes.
    full.writes_move_nothing = true;
    EXPECT_EQ(plugin->component->getState(&full), kResultFalse);

    // A stream that takes a few bytes per call still gets the whole document.
    vst3_host::MemoryStream trickle;
    // At 7 bytes per call getState must continue from where the last write stopped; the comparison
    // below would expose a gap or a repeated part.
    trickle.max_write_per_call = 7;
    ASSERT_EQ(plugin->component->getState(&trickle), kResultOk);
    EXPECT_EQ(trickle.bytes(), doc);
    EXPECT_GT(trickle.write_calls, 1);

    EXPECT_EQ(plugin->component->getState(nullptr), kInvalidArgument);
}

TEST_F(Vst3Test, ControllerStateCallsDoNothing) {
    IEditController& ec = *plugin->controller;
    const std::string before = save(*plugin);
    vst3_host::MemoryStream out;
    EXPECT_EQ(ec.getState(&out), kResultOk);
    EXPECT_TRUE(out.bytes().empty());

    auto source = make_instance();
    // Gives the source a gain that differs from the fixture's plug-in, so a controller call that
    // did apply the document would change the final save.
    source->controller->setParamNormalized(param_id("gain_1"), 0.25);
    vst3_host::MemoryStream doc(save(*source));
    EXPECT_EQ(ec.setState(&doc), kResultOk);
    // A new stream at position 0, since the call before may have read the first one to its end.
    vst3_host::MemoryStream doc2(save(*source));
    EXPECT_EQ(ec.setComponentState(&doc2), kResultOk);
    EXPECT_EQ(save(*plugin), before);
}

} // namespace
} // namespace pv::vst3_test
