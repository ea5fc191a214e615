#pragma once
// One plug-in instance as a host holds it, and the audio of one process call.

#include <cstdint>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace pv::vst3_host {

// Created through the factory as IComponent and initialized; the other interfaces come from
// queryInterface on it. Terminated and released with the object.
class PluginInstance {
public:
    PluginInstance(Steinberg::IPluginFactory& factory, const Steinberg::TUID class_id);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    bool valid() const { return component && processor && controller && units; }

    // setupProcessing with these settings; answers the plug-in's result.
    Steinberg::tresult setup(double sample_rate, Steinberg::int32 max_block,
                             Steinberg::int32 sample_size = Steinberg::Vst::kSample32,
                             Steinberg::int32 mode = Steinberg::Vst::kRealtime);
    // setup, setActive(true), setProcessing(true); true when all answered kResultOk.
    bool start(double sample_rate, Steinberg::int32 max_block);

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IUnitInfo> units;

private:
    bool active_ = false;
    bool processing_ = false;
};

// The buffers of one process call: one input and one output bus, separate or the same memory.
class ProcessBlock {
public:
    ProcessBlock(Steinberg::int32 channels, Steinberg::int32 frames, bool in_place);

    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output; // unused when in place

    // The samples the plug-in produced for channel c.
    const std::vector<float>& result(std::size_t c) const {
        return in_place_ ? input[c] : output[c];
    }

    // Runs one process call. Output buffers are filled with a marker first so that samples the
    // plug-in did not write show. The output bus's silence flags start as `silence_before`.
    Steinberg::tresult process(Steinberg::Vst::IAudioProcessor& processor,
                               Steinberg::Vst::IParameterChanges* changes,
                               Steinberg::uint64 silence_before = 0);

    Steinberg::uint64 output_silence_flags = 0; // as the plug-in left them

    static constexpr float UNTOUCHED = -12345.0f;

private:
    Steinberg::int32 frames_;
    bool in_place_;
};

} // namespace pv::vst3_host
