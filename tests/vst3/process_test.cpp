// Processing: timed parameter changes, flush calls, buffer layouts and silence flags.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tests/vst3/fixture.h"

namespace pv::vst3_test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Runs blocks through the processor and compares the output samples, the silence flags and the
// values the controller reports afterwards. Most tests start from Vst3Process, which has already
// activated the plug-in; those that need a setting or bus layout in place beforehand start their
// own instance. Parameter changes travel in per-parameter queues with sample offsets, and their
// effect is read both from the audio and from the controller. With its defaults the equalizer
// passes input through unchanged, which makes exact comparison possible.
constexpr double RATE = 48000.0;
// Leaves room for a change at sample 100 and its 720-sample glide, with 1228 samples after that to
// check the settled gain.
constexpr int32 FRAMES = 2048;

void fill_sine(vst3_host::ProcessBlock& block, double hz = 440.0, double rate = RATE) {
    for (auto& ch : block.input) {
        for (std::size_t i = 0; i < ch.size(); ++i) {
            ch[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz *
                                                       static_cast<double>(i) / rate));
        }
    }
}

// Level of `out` against `in` in dB over the last 20 periods of a 1 kHz sine at `rate`, long
// after a band's filter has settled.
double gain_at_1khz_db(const std::vector<float>& in, const std::vector<float>& out, double rate) {
    const auto n = static_cast<std::size_t>(std::lround(20.0 * rate / 1000.0));
    double e_in = 0.0;
    double e_out = 0.0;
    for (std::size_t i = in.size() - n; i < in.size(); ++i) {
        e_in += double{in[i]} * in[i];
        e_out += double{out[i]} * out[i];
    }
    return 10.0 * std::log10(e_out / e_in);
}

// Band 1 as a +12 dB bell at 1 kHz (Q 1), set before activation so that no glide runs.
void set_bell_at_1khz(vst3_host::PluginInstance& p) {
    IEditController& ec = *p.controller;
    ec.setParamNormalized(param_id("en_1"), 1.0);
    ec.setParamNormalized(param_id("freq_1"), std::pow((1000.0 - 20.0) / 19980.0, 0.25));
    ec.setParamNormalized(param_id("gain_1"), (12.0 + 18.0) / 36.0);
}

// Output gain of -18 dB (normalized 0) reached after its 15 ms glide.
constexpr double QUIET = 0.0;
// -18 dB is a factor of 10^(-18/20) = 10^-0.9, about 0.126.
const float QUIET_GAIN = std::pow(10.0f, -0.9f);

// Starts the plug-in before each test body. A test that must set parameters before activation has
// to use Vst3Test instead, or its changes would glide in during the first block.
class Vst3Process : public Vst3Test {
protected:
    void SetUp() override {
        Vst3Test::SetUp();
        ASSERT_TRUE(plugin->start(RATE, FRAMES));
    }
};

TEST_F(Vst3Process, AChangeTakesEffectAtItsSample) {
    vst3_host::ProcessBlock block(2, FRAMES, false);
    fill_sine(block);
    vst3_host::ParameterChanges changes;
    changes.add(param_id("out_gain"), 100, QUIET);
    ASSERT_EQ(block.process(*plugin->processor, &changes), kResultOk);

    for (std::size_t c = 0; c < 2; ++c) {
        const auto& in = block.input[c];
        const auto& out = block.result(c);
        for (std::size_t i = 0; i < 100; ++i) {
            ASSERT_EQ(out[i], in[i]) << "sample " << i; // 0 dB, no band: untouched
        }
        // The glide starts at sample 100: from 0 dB by -18 / 720 dB a sample, the first step
        // already taken at sample 100.
        for (std::size_t i : {100, 101}) {
            const double db = -18.0 / 720.0 * static_cast<double>(i - 99);
            ASSERT_NEAR(out[i], in[i] * std::pow(10.0, db / 20.0), 1e-6) << "sample " << i;
        }
        // After 15 ms (720 samples) the gain holds at -18 dB.
        for (std::size_t i = 100 + 720; i < in.size(); ++i) {
            ASSERT_NEAR(out[i], in[i] * QUIET_GAIN, 1e-6f) << "sample " << i;
        }
    }
    EXPECT_NEAR(plugin->controller->getParamNormalized(param_id("out_gain")), QUIET, 1e-7);
}

TEST_F(Vst3Process, QueuesAreMergedInTimeOrder) {
    vst3_host::ProcessBlock block(2, FRAMES, true);
    fill_sine(block);
    // This block shares its buffers between input and output, so processing overwrites the input;
    // the comparison needs a copy taken before.
    const auto input = block.input;
    vst3_host::ParameterChanges changes;
    // The host lists bypass first although its point comes later in the block.
    changes.add(param_id("bypass"), 300, 1.0);
    changes.add(param_id("out_gain"), 100, QUIET);
    ASSERT_EQ(block.process(*plugin->processor, &changes), kResultOk);

    const auto& out = block.result(0);
    for (std::size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(out[i], input[0][i]) << i;
    }
    for (std::size_t i = 101; i < 300; ++i) {
        // A zero sample stays zero at any gain, so the strict comparison would fail on it.
        if (input[0][i] != 0.0f) {
            ASSERT_LT(std::abs(out[i]), std::abs(input[0][i])) << i; // gliding down
        }
    }
    // The gain glide would run until sample 100 + 720 = 820, so at 300 it is still under way.
    // Bypass has to cut it off and return the input exactly from its own sample on.
    for (std::size_t i = 300; i < out.size(); ++i) {
        ASSERT_EQ(out[i], input[0][i]) << i; // bypassed bit for bit
    }
}

TEST_F(Vst3Process, CallsWithoutAudioStillApplyParameters) {
    struct Case {
        const char* name;
        int32 frames;
        int32 outputs;
        bool null_buffers;
    };
    // Three ways a host can call without usable audio: no frames, no buses, or a bus whose channel
    // pointer array is null.
    const Case cases[] = {
        {"zero samples", 0, 1, false},
        {"no buses", 512, 0, false},
        {"no buffers", 512, 1, true},
    };
    // Each case ends on its own value, 0.2, then 0.4, then 0.6. None equals the 0.5 default or the
    // result of the case before, so a dropped change cannot pass unnoticed.
    double value = 0.1;
    for (const Case& c : cases) {
        vst3_host::ParameterChanges changes;
        changes.add(param_id("gain_2"), 0, value);
        // The later of the two points must win. In the case with zero samples its offset of 10
        // already lies beyond the block, and it still has to be applied.
        changes.add(param_id("gain_2"), 10, value + 0.1);
        std::vector<float> buf(512, 0.25f);
        float* ptrs[2] = {buf.data(), buf.data()};
        AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = c.null_buffers ? nullptr : ptrs;
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = c.frames;
        data.numInputs = c.outputs;
        data.numOutputs = c.outputs;
        data.inputs = c.outputs > 0 ? &bus : nullptr;
        data.outputs = c.outputs > 0 ? &bus : nullptr;
        data.inputParameterChanges = &changes;
        EXPECT_EQ(plugin->processor->process(data), kResultOk) << c.name;
        EXPECT_NEAR(plugin->controller->getParamNormalized(param_id("gain_2")), value + 0.1, 1e-6)
            << c.name;
        value += 0.2;
    }
}

// Values outside 0 to 1, also ones beyond single precision, end at the nearer end of the range,
// whether they come in a block's queue or as the controller's value.
TEST_F(Vst3Process, HostValuesOutsideTheRangeAreClamped) {
    const ParamID gain = param_id("out_gain");
    for (const double value : {1e300, -1e300, 2.0, -3.0}) {
        const double expected = value > 0.0 ? 1.0 : 0.0;
        // Back to the middle before each attempt, so that an end value left by the previous one
        // cannot satisfy the check.
        plugin->controller->setParamNormalized(gain, 0.5);
        vst3_host::ParameterChanges changes;
        changes.add(gain, 0, value);
        // The sample count and bus counts stay at zero, which makes this a call that only delivers
        // parameters.
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.inputParameterChanges = &changes;
        ASSERT_EQ(plugin->processor->process(data), kResultOk);
        EXPECT_EQ(plugin->controller->getParamNormalized(gain), expected) << value << " queued";

        plugin->controller->setParamNormalized(gain, 0.5);
        ASSERT_EQ(plugin->controller->setParamNormalized(gain, value), kResultOk);
        EXPECT_EQ(plugin->controller->getParamNormalized(gain), expected) << value << " set";
    }
}

TEST_F(Vst3Process, MalformedCallsNeitherCrashNorLeaveGarbage) {
    std::vector<float> in_l(256, 0.5f), in_r(256, 0.5f), out_l(256, 9.0f), out_r(256, 9.0f);
    // What each output channel must hold afterwards: the input through the flat default
    // equalizer, silence, or (a call that carries no samples) whatever the host left there.
    constexpr float PASSED = 0.5f;
    constexpr float SILENT = 0.0f;
    // The output buffers are refilled with 9.0 before each case, a value that neither the input
    // nor silence could produce.
    constexpr float UNTOUCHED = 9.0f;
    struct Case {
        const char* name;
        int32 frames;
        int32 in_channels;
        bool null_inputs;
        bool null_first_output;
        bool null_second_output;
        float left_after, right_after;
    };
    // The null output cases are not symmetric: without the second buffer the left channel still
    // carries audio, but without the first the right channel is silenced instead of receiving its
    // input.
    const Case cases[] = {
        {"negative sample count", -5, 2, false, false, false, UNTOUCHED, UNTOUCHED},
        {"input bus missing", 256, 2, true, false, false, SILENT, SILENT},
        {"input with one channel", 256, 1, false, false, false, PASSED, SILENT},
        {"second output buffer null", 256, 2, false, false, true, PASSED, UNTOUCHED},
        {"first output buffer null", 256, 2, false, true, false, UNTOUCHED, SILENT},
    };
    for (const Case& c : cases) {
        std::fill(out_l.begin(), out_l.end(), 9.0f);
        std::fill(out_r.begin(), out_r.end(), 9.0f);
        float* ins[2] = {in_l.data(), in_r.data()};
        float* outs[2] = {c.null_first_output ? nullptr : out_l.data(),
                          c.null_second_output ? nullptr : out_r.data()};
        AudioBusBuffers in_bus{};
        in_bus.numChannels = c.in_channels;
        in_bus.channelBuffers32 = ins;
        AudioBusBuffers out_bus{};
        out_bus.numChannels = 2;
        out_bus.channelBuffers32 = outs;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = c.frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        // numInputs still claims one bus here, so the pointer has to be checked as well as the
        // count.
        data.inputs = c.null_inputs ? nullptr : &in_bus;
        data.outputs = &out_bus;
        EXPECT_EQ(plugin->processor->process(data), kResultOk) << c.name;
        for (std::size_t i = 0; i < 256; ++i) {
            ASSERT_NEAR(out_l[i], c.left_after, 1e-6f) << c.name << " left " << i;
            ASSERT_NEAR(out_r[i], c.right_after, 1e-6f) << c.name << " right " << i;
        }
    }
}

TEST_F(Vst3Test, SeparateAndSharedBuffersGiveTheSameAudio) {
    auto shared_plugin = make_instance();
    for (auto* p : {plugin.get(), shared_plugin.get()}) {
        set_bell_at_1khz(*p);
        ASSERT_TRUE(p->start(RATE, FRAMES));
    }
    vst3_host::ProcessBlock separate(2, FRAMES, false);
    vst3_host::ProcessBlock in_place(2, FRAMES, true);
    fill_sine(separate, 1000.0);
    fill_sine(in_place, 1000.0);
    const auto input = separate.input;
    ASSERT_EQ(separate.process(*plugin->processor, nullptr), kResultOk);
    ASSERT_EQ(in_place.process(*shared_plugin->processor, nullptr), kResultOk);
    EXPECT_EQ(separate.input, input); // the host's input is left alone
    EXPECT_EQ(separate.output, in_place.input);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_NEAR(gain_at_1khz_db(input[c], separate.output[c], RATE), 12.0, 0.05);
    }
}

// The host's rate reaches the engine: the bell sits at 1 kHz at every rate.
TEST_F(Vst3Test, ABellKeepsItsGainAtItsFrequencyAtTheHostsRate) {
    for (double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        auto p = make_instance();
        set_bell_at_1khz(*p);
        ASSERT_TRUE(p->start(rate, 4096));
        vst3_host::ProcessBlock block(2, 4096, false);
        fill_sine(block, 1000.0, rate);
        ASSERT_EQ(block.process(*p->processor, nullptr), kResultOk);
        EXPECT_NEAR(gain_at_1khz_db(block.input[0], block.output[0], rate), 12.0, 0.05);
    }
}

// A band 1 bell at 100 Hz, Q 16, +18 dB rung by an impulse still rings a block later, unless
// the host restarted processing in between: then silence in gives silence out.
TEST_F(Vst3Test, StartingProcessingClearsTheFilters) {
    struct Case {
        const char* what;
        bool restart;
    };
    for (const Case c : {Case{"running on", false}, Case{"processing restarted", true}}) {
        SCOPED_TRACE(c.what);
        auto p = make_instance();
        IEditController& ec = *p->controller;
        ec.setParamNormalized(param_id("en_1"), 1.0);
        ec.setParamNormalized(param_id("freq_1"), std::pow((100.0 - 20.0) / 19980.0, 0.25));
        ec.setParamNormalized(param_id("q_1"), 1.0);
        ec.setParamNormalized(param_id("gain_1"), 1.0);
        ASSERT_TRUE(p->start(RATE, 512));
        vst3_host::ProcessBlock impulse(2, 512, false);
        impulse.input[0][0] = 1.0f;
        impulse.input[1][0] = 1.0f;
        ASSERT_EQ(impulse.process(*p->processor, nullptr), kResultOk);
        if (c.restart) {
            ASSERT_EQ(p->processor->setProcessing(false), kResultOk);
            ASSERT_EQ(p->processor->setProcessing(true), kResultOk);
        }
        vst3_host::ProcessBlock silence(2, 512, false);
        ASSERT_EQ(silence.process(*p->processor, nullptr), kResultOk);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            float peak = 0.0f;
            for (float y : silence.output[ch]) {
                peak = std::max(peak, std::abs(y));
            }
            if (c.restart) {
                EXPECT_EQ(peak, 0.0f) << "channel " << ch;
            } else {
                EXPECT_GT(peak, 1e-3f) << "channel " << ch; // still ringing, near 2e-3
            }
        }
    }
}

TEST_F(Vst3Process, SilenceFlagsTellWhichChannelsAreSilent) {
    vst3_host::ProcessBlock block(2, 256, false);
    // The input flags say nothing is silent and no signal has been filled in, so the plug-in has
    // to find the silence from the samples.
    ASSERT_EQ(block.process(*plugin->processor, nullptr, 0), kResultOk);
    EXPECT_EQ(block.output_silence_flags, 0b11u);
    fill_sine(block);
    std::fill(block.input[1].begin(), block.input[1].end(), 0.0f);
    // Now the flags claim both channels are silent while channel 0 carries the sine. Only bit 1,
    // for channel 1, may come back set.
    ASSERT_EQ(block.process(*plugin->processor, nullptr, 0b11), kResultOk);
    EXPECT_EQ(block.output_silence_flags, 0b10u);
}

TEST_F(Vst3Process, MonoLayoutProcessesOneChannel) {
    // The fixture's instance is already active, and a bus layout has to be chosen before
    // activation, so this test makes its own.
    auto mono = make_instance();
    SpeakerArrangement m = SpeakerArr::kMono;
    ASSERT_EQ(mono->processor->setBusArrangements(&m, 1, &m, 1), kResultOk);
    ASSERT_TRUE(mono->start(RATE, FRAMES));
    vst3_host::ProcessBlock block(1, 1024, false);
    fill_sine(block);
    vst3_host::ParameterChanges changes;
    changes.add(param_id("out_gain"), 0, QUIET);
    ASSERT_EQ(block.process(*mono->processor, &changes), kResultOk);
    // The change sits at sample 0, so the glide is finished by sample 720 and the rest of the
    // block holds the settled gain.
    for (std::size_t i = 720; i < 1024; ++i) {
        ASSERT_NEAR(block.output[0][i], block.input[0][i] * QUIET_GAIN, 1e-6f) << i;
    }
}

} // namespace
} // namespace pv::vst3_test
