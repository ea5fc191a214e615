/*
 * Drives one plug-in component through the life a host gives it. PluginInstance creates and
 * initializes it and asks the same object for its other interfaces; start then sets it up,
 * activates it and turns processing on, in that order. ProcessBlock passes audio through its
 * processor, and the destructor walks the states back, guided by the flags start has set.
 */
#include "tools/vst3_host/plugin.h"

#include <algorithm>

namespace pv::vst3_host {

using namespace Steinberg;
using namespace Steinberg::Vst;

PluginInstance::PluginInstance(IPluginFactory& factory, const TUID class_id) {
    void* obj = nullptr;
    if (factory.createInstance(class_id, IComponent::iid, &obj) != kResultOk || obj == nullptr) {
        return;
    }
    component = owned(static_cast<IComponent*>(obj));
    if (component->initialize(nullptr) != kResultOk) {
        // Dropped here, so the destructor does not terminate a component that never initialized.
        component = nullptr;
        return;
    }
    // These stay null for interfaces the object lacks; setup and start need processor to be set.
    processor = FUnknownPtr<IAudioProcessor>(component);
    controller = FUnknownPtr<IEditController>(component);
    units = FUnknownPtr<IUnitInfo>(component);
}

PluginInstance::~PluginInstance() {
    if (!component) {
        return;
    }
    if (processing_) {
        processor->setProcessing(false);
    }
    if (active_) {
        component->setActive(false);
    }
    component->terminate();
}

tresult PluginInstance::setup(double sample_rate, int32 max_block, int32 sample_size, int32 mode) {
    ProcessSetup s{mode, sample_size, max_block, sample_rate};
    return processor->setupProcessing(s);
}

bool PluginInstance::start(double sample_rate, int32 max_block) {
    if (setup(sample_rate, max_block) != kResultOk) {
        return false;
    }
    active_ = component->setActive(true) == kResultOk;
    // If only this step fails, active_ stays true and the destructor still deactivates the
    // component.
    processing_ = active_ && processor->setProcessing(true) == kResultOk;
    return processing_;
}

ProcessBlock::ProcessBlock(int32 channels, int32 frames, bool in_place)
    : input(static_cast<std::size_t>(channels),
            std::vector<float>(static_cast<std::size_t>(frames))),
      output(in_place ? 0 : static_cast<std::size_t>(channels),
             std::vector<float>(static_cast<std::size_t>(frames))),
      frames_(frames), in_place_(in_place) {}

tresult ProcessBlock::process(IAudioProcessor& processor, IParameterChanges* changes,
                              uint64 silence_before) {
    std::vector<float*> in_ptrs;
    std::vector<float*> out_ptrs;
    for (auto& ch : input) {
        in_ptrs.push_back(ch.data());
    }
    if (in_place_) {
        // Both buses share the same buffers, so the result overwrites input and output stays
        // empty.
        out_ptrs = in_ptrs;
    } else {
        for (auto& ch : output) {
            // Refilled for each call, so samples the plug-in skips do not show the previous
            // block's result.
            std::fill(ch.begin(), ch.end(), UNTOUCHED);
            out_ptrs.push_back(ch.data());
        }
    }
    AudioBusBuffers in_bus{};
    in_bus.numChannels = static_cast<int32>(in_ptrs.size());
    in_bus.channelBuffers32 = in_ptrs.data();
    AudioBusBuffers out_bus{};
    out_bus.numChannels = static_cast<int32>(out_ptrs.size());
    out_bus.channelBuffers32 = out_ptrs.data();
    out_bus.silenceFlags = silence_before;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames_;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in_bus;
    data.outputs = &out_bus;
    data.inputParameterChanges = changes;
    const tresult answer = processor.process(data);
    // Copied out because the bus is local; it still equals silence_before if the plug-in left the
    // flags alone.
    output_silence_flags = out_bus.silenceFlags;
    return answer;
}

} // namespace pv::vst3_host
