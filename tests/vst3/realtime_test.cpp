// The VST3 instance's process call allocates nothing: timed changes from several queues,
// separate or shared buffers, missing channels, and calls that only flush parameters. The
// wrapper runs in this binary around a small binding, so the test's allocator sees it.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "framework/vst3/instance.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "tests/process/fake_plugin.h"
#include "tests/support/counting_allocator.h"
#include "tests/vst3/fixture.h"
#include "tools/vst3_host/host_objects.h"

namespace pv::vst3_test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Wraps a fake plug-in in the real VST3 instance and counts heap allocations while 120 blocks are
// processed. FakeBinding supplies what the wrapper asks for: a parameter listing, a driver, and
// state calls that decline. The test activates the instance, builds its change queues and buffers
// first, and only then opens the counting scope. Inside it the blocks alternate between layouts,
// change sets and flush calls. The number of pieces the fake received shows afterwards that the
// changes really split the audio.
class FakeBinding final : public vst3::PluginBinding {
public:
    // Recording is off from the start, because anything the fake itself allocated during a process
    // call would count against the wrapper.
    FakeBinding() { plugin_.record = false; }
    const ParamListing& listing() const override { return listing_; }
    std::span<const Vst3UnitInfo> units() const override { return {}; }
    ProcessDriver& driver() override { return driver_; }
    std::optional<std::string> save_state() const override { return std::nullopt; }
    bool load_state(std::string_view, std::function<void()>) override { return false; }

    // Must stay declared ahead of listing_ and driver_: members are initialized in declaration
    // order, and both are built from this object. It is public so the test can read its counters.
    test::FakePlugin plugin_;

private:
    ParamListing listing_{plugin_.entries};
    ProcessDriver driver_{plugin_};
};

constexpr std::array<char, 16> CLASS = {'r', 'e', 'a', 'l', 't', 'i', 'm', 'e',
                                        '0', '0', '0', '0', '0', '0', '0', '1'};
// Stereo in and out, then mono in and out; the test's two-channel buses fit the first.
constexpr std::array<vst3::PortLayout, 2> LAYOUTS = {{{2, 2}, {1, 1}}};
const vst3::ClassIdentity IDENTITY{.class_id = CLASS,
                                   .name = "Fake",
                                   .vendor = "",
                                   .version = "",
                                   .category = "",
                                   .subcategories = {},
                                   .sdk_version = "",
                                   .url = "",
                                   .email = "",
                                   .class_flags = 0,
                                   .cardinality = 1,
                                   .factory_flags = 0,
                                   .input_bus_name = "In",
                                   .output_bus_name = "Out"};
// create stays null because the test passes its own binding straight to create_vst3_instance.
const vst3::ModuleBinding MODULE{.identity = IDENTITY,
                                 .layouts = LAYOUTS,
                                 .init = [] { return true; },
                                 .deinit = nullptr,
                                 .create = nullptr};

TEST(Vst3Realtime, ProcessAllocatesNothing) {
    constexpr int32 FRAMES = 512;
    auto binding = std::make_unique<FakeBinding>();
    // The reference is taken before ownership moves into the instance. It stays usable only while
    // the instance keeps the binding alive.
    FakeBinding& fake = *binding;
    // owned takes over the reference the new object already carries; plain assignment to an IPtr
    // would add another and leak the instance.
    IPtr<FUnknown> instance = owned(vst3::create_vst3_instance(MODULE, std::move(binding)));
    FUnknownPtr<IAudioProcessor> processor(instance);
    FUnknownPtr<IComponent> component(instance);
    ASSERT_TRUE(processor && component);
    ProcessSetup setup{kRealtime, kSample32, FRAMES, 48000.0};
    // The order matters to VST3: set up while inactive, then activate, then switch processing on.
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    // Made up front: the host's own objects may allocate while they are filled.
    std::array<vst3_host::ParameterChanges, 2> changes;
    // The gain queue comes first although freq has the earlier point, so the wrapper must merge by
    // time: 100, 300, 400.
    changes[0].add(param_id("gain"), 300, 0.25);
    changes[0].add(param_id("freq"), 100, 0.75);
    changes[0].add(param_id("freq"), 400, 0.5);
    changes[0].add(param_id("mode"), 9000, 1.0); // past the block
    changes[1].add(param_id("gain"), 0, 0.75);
    changes[1].add(4242, 10, 0.5); // names no parameter

    std::vector<float> in_l(FRAMES), in_r(FRAMES), out_l(FRAMES), out_r(FRAMES);
    std::array<float*, 2> ins{in_l.data(), in_r.data()};
    std::array<float*, 2> outs{out_l.data(), out_r.data()};
    std::array<float*, 2> one_out{out_l.data(), nullptr};
    AudioBusBuffers in{};
    in.numChannels = 2;
    in.channelBuffers32 = ins.data();
    AudioBusBuffers out{};
    out.numChannels = 2;

    // Both results are copied out of the scope, so whatever the expectations below allocate is not
    // counted.
    std::size_t allocations = 0;
    int piece_calls = 0;
    {
        test::AllocationScope scope;
        for (int block = 0; block < 120; ++block) {
            // One block in four lacks the second channel. Those blocks have odd numbers, so they
            // also share buffers, and the channel is then missing on the input side too.
            out.channelBuffers32 = block % 4 == 3 ? one_out.data() : outs.data();
            ProcessData data{};
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = block % 5 == 4 ? 0 : FRAMES; // a flush-only call now and then
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = block % 2 == 0 ? &in : &out; // separate, or shared with the output
            data.outputs = &out;
            // Even blocks use the first set and odd blocks the second. Together with the cycles of
            // four and five, the pattern repeats every 20 blocks, six times in all.
            data.inputParameterChanges = &changes[static_cast<std::size_t>(block % 2)];
            ASSERT_EQ(processor->process(data), kResultOk);
        }
        piece_calls = fake.plugin_.piece_calls;
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0u);
    // Of the 120 blocks, 24 are flushes and 96 carry audio, 48 of them even. Splits at 100, 300
    // and 400 make four pieces in each even one, 192 in total, and the odd blocks take the count
    // beyond that.
    EXPECT_GT(piece_calls, 2 * 96); // the blocks with audio were split at the changes

    processor->setProcessing(false);
    component->setActive(false);
}

} // namespace
} // namespace pv::vst3_test
