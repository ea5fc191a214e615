// Buses, speaker arrangements, sample sizes and the activation rule.

#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/vst3/fixture.h"

namespace pv::vst3_test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Channel count of the first audio bus in one direction. The record starts zeroed, so a refused
// query reports a failure and normally yields 0, which matches none of the expected counts.
int32 bus_channels(IComponent& c, BusDirection dir) {
    BusInfo info{};
    EXPECT_EQ(c.getBusInfo(kAudio, dir, 0, info), kResultOk);
    return info.channelCount;
}

TEST_F(Vst3Test, OneMainAudioBusEachWayAndNoEventBuses) {
    IComponent& c = *plugin->component;
    EXPECT_EQ(c.getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c.getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c.getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);

    for (BusDirection dir : {kInput, kOutput}) {
        BusInfo info{};
        ASSERT_EQ(c.getBusInfo(kAudio, dir, 0, info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, dir);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(vst3_host::to_utf8(info.name), dir == kInput ? "Input" : "Output");
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
        // With no event buses even index 0 is out of range, and with one audio bus index 1 is.
        // Both must be refused rather than answered with an empty record.
        EXPECT_EQ(c.getBusInfo(kEvent, dir, 0, info), kInvalidArgument);
        EXPECT_EQ(c.getBusInfo(kAudio, dir, 1, info), kInvalidArgument);
        SpeakerArrangement arr = 0;
        ASSERT_EQ(plugin->processor->getBusArrangement(dir, 0, arr), kResultOk);
        EXPECT_EQ(arr, SpeakerArr::kStereo);
        EXPECT_EQ(plugin->processor->getBusArrangement(dir, 1, arr), kInvalidArgument);
    }
}

// Each case offers one proposal to a new instance and then reads both buses back. One or two
// speakers are accepted when input and output have equally many, whichever speakers they are; any
// other proposal must leave the stereo layout as it was.
TEST_F(Vst3Test, BusArrangementsSelectByTheCountOfSpeakers) {
    // Two speaker bits other than left and right: the count is 2, so it has to be treated like
    // stereo.
    const SpeakerArrangement surround_pair = kSpeakerLs | kSpeakerRs;
    struct Case {
        const char* name;
        std::vector<SpeakerArrangement> ins, outs;
        tresult answer;
        int32 channels_after; // starting from stereo
        // Overrides the count passed for the outputs. The "no output" case needs it to pass 0
        // together with a valid pointer, because a null list is a different error with a different
        // answer.
        int32 out_count = -1; // -1: the size of outs
    };
    const Case cases[] = {
        {"stereo in, mono out", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, kResultFalse, 2},
        {"two surround in, L/R out", {surround_pair}, {SpeakerArr::kStereo}, kResultOk, 2},
        {"mono + mono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, kResultOk, 1},
        {"any single speaker pair", {kSpeakerC}, {kSpeakerLfe}, kResultOk, 1},
        {"three speakers", {SpeakerArr::k30Cine}, {SpeakerArr::k30Cine}, kResultFalse, 2},
        {"no speakers", {SpeakerArr::kEmpty}, {SpeakerArr::kEmpty}, kResultFalse, 2},
        {"two inputs",
         {SpeakerArr::kStereo, SpeakerArr::kStereo},
         {SpeakerArr::kStereo},
         kResultFalse,
         2},
        {"no output", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse, 2, 0},
    };
    for (const Case& c : cases) {
        // A new instance for every case, since an accepted mono layout would otherwise be the
        // starting point of the next one.
        auto p = make_instance();
        // The interface takes non-const pointers, hence the casts on the const case data.
        EXPECT_EQ(p->processor->setBusArrangements(
                      const_cast<SpeakerArrangement*>(c.ins.data()),
                      static_cast<int32>(c.ins.size()),
                      const_cast<SpeakerArrangement*>(c.outs.data()),
                      c.out_count < 0 ? static_cast<int32>(c.outs.size()) : c.out_count),
                  c.answer)
            << c.name;
        // Both directions are compared with one number because the accepted layouts have as many
        // channels in as out.
        EXPECT_EQ(bus_channels(*p->component, kInput), c.channels_after) << c.name;
        EXPECT_EQ(bus_channels(*p->component, kOutput), c.channels_after) << c.name;
        SpeakerArrangement arr = 0;
        p->processor->getBusArrangement(kOutput, 0, arr);
        // The plugin reports plain mono or stereo, not the speakers proposed: after the centre /
        // LFE case the output reads kMono, not kSpeakerLfe.
        EXPECT_EQ(arr, c.channels_after == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo) << c.name;
    }

    // Back from mono to stereo, and the refusals of bad arguments.
    IAudioProcessor& ap = *plugin->processor;
    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    // The switch to mono has to succeed first, otherwise the stereo call after it would change
    // nothing and prove nothing.
    ASSERT_EQ(ap.setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    ASSERT_EQ(ap.setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    EXPECT_EQ(bus_channels(*plugin->component, kOutput), 2);
    // Malformed arguments give kInvalidArgument, in contrast to the kResultFalse that well-formed
    // but unsupported layouts get above.
    EXPECT_EQ(ap.setBusArrangements(&mono, -1, &mono, 1), kInvalidArgument);
    EXPECT_EQ(ap.setBusArrangements(nullptr, 1, &mono, 1), kInvalidArgument);
    EXPECT_EQ(ap.setBusArrangements(&mono, 1, nullptr, 1), kInvalidArgument);
    // A null list is refused as such, whatever count comes with it.
    EXPECT_EQ(ap.setBusArrangements(nullptr, 0, &mono, 1), kInvalidArgument);
    EXPECT_EQ(ap.setBusArrangements(&mono, 1, nullptr, 0), kInvalidArgument);
    EXPECT_EQ(ap.setBusArrangements(nullptr, 0, nullptr, 0), kInvalidArgument);
    // The refused calls with a usable list all offered mono, so a count of 2 shows that none of
    // them was applied even in part.
    EXPECT_EQ(bus_channels(*plugin->component, kOutput), 2);
}

TEST_F(Vst3Test, ThirtyTwoBitSamplesOnlyNoLatencyNoTail) {
    IAudioProcessor& ap = *plugin->processor;
    EXPECT_EQ(ap.canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(ap.canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(ap.getLatencySamples(), 0u);
    EXPECT_EQ(ap.getTailSamples(), 0u);
    // A set-up for 64-bit samples is refused and stores nothing to activate with.
    EXPECT_EQ(plugin->setup(48000.0, 512, kSample64), kResultFalse);
    EXPECT_EQ(plugin->component->setActive(true), kResultFalse);
    // So is a rate that single precision cannot hold.
    EXPECT_EQ(plugin->setup(1e300, 512), kResultFalse);
    EXPECT_EQ(plugin->component->setActive(true), kResultFalse);
}

// Walks through the order a host has to keep: set up, activate, start processing, stop processing,
// deactivate.
TEST_F(Vst3Test, ActivationNeedsTheProcessingSetUp) {
    IComponent& c = *plugin->component;
    EXPECT_EQ(c.setActive(true), kResultFalse);
    // Deactivating an instance that was never active is accepted, so a host may do it without
    // tracking the state.
    EXPECT_EQ(c.setActive(false), kResultOk);
    ASSERT_EQ(plugin->setup(48000.0, 512), kResultOk);
    EXPECT_EQ(c.setActive(true), kResultOk);
    EXPECT_EQ(plugin->processor->setProcessing(true), kResultOk);
    EXPECT_EQ(plugin->processor->setProcessing(false), kResultOk);
    EXPECT_EQ(c.setActive(false), kResultOk);
    // The stored set-up survives deactivation.
    EXPECT_EQ(c.setActive(true), kResultOk);
    EXPECT_EQ(c.setActive(false), kResultOk);
}

} // namespace
} // namespace pv::vst3_test
