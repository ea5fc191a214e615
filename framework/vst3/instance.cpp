/*
 * One object acts as both processor and controller of a plug-in instance, so host queries, audio
 * blocks and editor edits all meet at the same parameter listing and processing driver. The host
 * picks a channel layout, has the audio settings stored and then activates the driver with them;
 * each block then applies parameter changes first and renders in place in the output buffers.
 * State travels as one document through an adapter around the host's stream. The layout index is
 * atomic, and the host's edit handler and the list of views each have their own mutex.
 */
#include "framework/vst3/instance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "framework/process/driver.h"
#include "framework/state/state_stream.h"
#include "framework/vst3/parameter_changes.h"
#include "framework/vst3/ref_count.h"
#include "framework/vst3/strings.h"
#include "framework/vst3/view.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace pv::vst3 {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Longest text a host may hand to getParamValueByString that we read.
constexpr std::size_t MAX_TEXT_UNITS = 1024;

// The state framing's view of a host stream.
class StreamAdapter final : public SeekableStream {
public:
    // Holds a plain reference and counts none, so an adapter must not outlive the save or load
    // call that was given the stream.
    explicit StreamAdapter(IBStream& stream) : stream_(stream) {}

    bool tell(int64_t& position) override {
        int64 p = 0;
        const bool ok = stream_.tell(&p) == kResultOk;
        position = p;
        return ok;
    }
    bool seek(int64_t offset, SeekFrom from, int64_t& new_position) override {
        // Starting at -1 means that a stream which writes no position yields a value that cannot
        // be mistaken for a real one.
        int64 p = -1;
        // Any origin other than End counts from the start of the stream, which makes the offset an
        // absolute position.
        const int32 mode = from == SeekFrom::End ? IBStream::kIBSeekEnd : IBStream::kIBSeekSet;
        const bool ok = stream_.seek(offset, mode, &p) == kResultOk;
        new_position = p;
        return ok;
    }
    bool read(void* data, int32_t size, int32_t& count_read) override {
        // A stream that leaves the count alone is taken to have moved no bytes. The return value
        // only tells whether the call succeeded, so a caller has to look at the count to notice a
        // short read.
        int32 n = 0;
        const bool ok = stream_.read(data, size, &n) == kResultOk;
        count_read = n;
        return ok;
    }
    bool write(const void* data, int32_t size, int32_t& count_written) override {
        int32 n = 0;
        // IBStream::write takes a non-const buffer but only reads it.
        const bool ok = stream_.write(const_cast<void*>(data), size, &n) == kResultOk;
        count_written = n;
        return ok;
    }

private:
    IBStream& stream_;
};

tresult result_code(Vst3Result answer) {
    switch (answer) {
    case Vst3Result::ok:
        return kResultOk;
    case Vst3Result::result_false:
        return kResultFalse;
    // Leaves the switch for the final return, which also gives a value outside the enumeration a
    // defined answer.
    case Vst3Result::invalid_argument:
        break;
    }
    return kInvalidArgument;
}

// IComponent and IEditController declare setState and getState with one signature; these two
// sides give each its own name, since the component's carry the document and the
// controller's do nothing.
class ComponentSide : public IComponent {
public:
    tresult PLUGIN_API setState(IBStream* state) final { return load_component_state(state); }
    tresult PLUGIN_API getState(IBStream* state) final { return save_component_state(state); }

protected:
    // Protected, so an instance cannot be deleted through a pointer to this side; its life is
    // governed by the reference count.
    ~ComponentSide() = default;
    virtual tresult load_component_state(IBStream* state) = 0;
    virtual tresult save_component_state(IBStream* state) = 0;
};

class ControllerSide : public IEditController {
public:
    // The component's state carries everything, so the controller side keeps nothing.
    tresult PLUGIN_API setState(IBStream* /*state*/) final { return kResultOk; }
    tresult PLUGIN_API getState(IBStream* /*state*/) final { return kResultOk; }

protected:
    ~ControllerSide() = default;
};

// FUnknown is inherited along four branches, so a cast to it has to name one of them, and
// IComponent is the one used throughout. The edit context is a private base: outside code gets it
// only where this class passes itself on, to the binding and to views.
class Instance final : public ComponentSide,
                       public IAudioProcessor,
                       public ControllerSide,
                       public IUnitInfo,
                       private gui::ParamEditContext {
public:
    // The plug-in must not be null. The listing is read through plugin_ because the parameter has
    // already been emptied by the move.
    Instance(const ModuleBinding& module, std::unique_ptr<PluginBinding> plugin)
        : module_(module), plugin_(std::move(plugin)), listing_(plugin_->listing()) {
        // Done in the body, when all members are constructed, because the binding may keep the
        // reference it receives here.
        plugin_->connect_edit_context(*this);
    }

    ~Instance() {
        // Covers a host that lets go of the object without calling terminate. After terminate the
        // handler is null, so it is not released twice.
        if (handler_ != nullptr) {
            handler_->release();
        }
    }

    // FUnknown ---------------------------------------------------------------------------
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr || iid == nullptr) {
            return kInvalidArgument;
        }
        void* found = nullptr;
        // A query for FUnknown gives the same pointer whichever interface it is made through.
        // Hosts rely on this to tell whether two interface pointers belong to one object.
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginBase::iid) ||
            FUnknownPrivate::iidEqual(iid, IComponent::iid)) {
            found = static_cast<IComponent*>(this);
        } else if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid)) {
            found = static_cast<IAudioProcessor*>(this);
        } else if (FUnknownPrivate::iidEqual(iid, IEditController::iid)) {
            found = static_cast<IEditController*>(this);
        } else if (FUnknownPrivate::iidEqual(iid, IUnitInfo::iid)) {
            found = static_cast<IUnitInfo*>(this);
        }
        *obj = found;
        if (found == nullptr) {
            return kNoInterface;
        }
        // Counted only for an interface that was found, so a refused query leaves the caller
        // nothing to release.
        addRef();
        return kResultOk;
    }
    PV_VST3_REFCOUNTED_METHODS

    // IPluginBase (shared by the component and the controller side) ----------------------
    tresult PLUGIN_API initialize(FUnknown* /*context*/) override { return kResultOk; }
    tresult PLUGIN_API terminate() override {
        // Gives the host's handler back, so an edit made after this point still changes the
        // parameter but is no longer reported.
        set_handler(nullptr);
        return kResultOk;
    }

    // IComponent -------------------------------------------------------------------------
    // This object is its own controller, so there is no separate controller class.
    tresult PLUGIN_API getControllerClassId(TUID /*class_id*/) override { return kResultFalse; }
    tresult PLUGIN_API setIoMode(IoMode /*mode*/) override { return kNotImplemented; }

    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override {
        // There is one audio bus in each direction; event buses get a count of 0.
        return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
    }

    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                  BusInfo& bus) override {
        if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) {
            return kInvalidArgument;
        }
        bus = BusInfo{};
        bus.mediaType = kAudio;
        bus.direction = dir;
        // The channel count follows the current layout, so the answer can change after a
        // successful setBusArrangements.
        const PortLayout& l = layout();
        bus.channelCount = static_cast<int32>(dir == kInput ? l.input_channels : l.output_channels);
        const ClassIdentity& id = module_.identity;
        copy_utf16(dir == kInput ? id.input_bus_name : id.output_bus_name, bus.name,
                   std::size(bus.name));
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }

    tresult PLUGIN_API getRoutingInfo(RoutingInfo& /*in*/, RoutingInfo& /*out*/) override {
        return kNotImplemented;
    }

    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                   TBool /*state*/) override {
        // Only checks that the bus exists. The requested state is not stored, and process goes by
        // the buffers it is given.
        if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) {
            return kInvalidArgument;
        }
        return kResultOk;
    }

    tresult PLUGIN_API setActive(TBool state) override {
        if (state == 0) {
            driver().deactivate();
            return kResultOk;
        }
        // Uses the settings that setupProcessing handed to the driver, so that call has to come
        // first. A driver that does not activate is reported to the host as kResultFalse.
        return driver().activate_with_stored_settings() ? kResultOk : kResultFalse;
    }

    // IAudioProcessor --------------------------------------------------------------------
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 num_ins,
                                          SpeakerArrangement* outputs, int32 num_outs) override {
        if (num_ins < 0 || num_outs < 0 || inputs == nullptr || outputs == nullptr) {
            return kInvalidArgument;
        }
        // A bus count other than one each way is a valid question with the answer no, hence
        // kResultFalse rather than an argument error.
        if (num_ins != 1 || num_outs != 1) {
            return kResultFalse;
        }
        // Only the number of speakers counts, not which ones.
        const int32 ins = SpeakerArr::getChannelCount(inputs[0]);
        const int32 outs = SpeakerArr::getChannelCount(outputs[0]);
        // The first layout with both counts equal wins. With layouts 1/1 and 2/2, a
        // stereo-to-stereo request stores index 1; a mono-to-stereo request matches neither, is
        // refused and leaves the earlier layout in force.
        for (std::size_t i = 0; i < module_.layouts.size(); ++i) {
            const PortLayout& l = module_.layouts[i];
            if (static_cast<int32>(l.input_channels) == ins &&
                static_cast<int32>(l.output_channels) == outs) {
                // Pairs with the acquire load in layout(), through which the other threads read
                // the index.
                layout_index_.store(i, std::memory_order_release);
                return kResultOk;
            }
        }
        return kResultFalse;
    }

    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                         SpeakerArrangement& arrangement) override {
        if (index != 0 || (dir != kInput && dir != kOutput)) {
            return kInvalidArgument;
        }
        const PortLayout& l = layout();
        // Rebuilt from the channel count, since the arrangement the host proposed is not kept: any
        // accepted two-speaker arrangement reads back as kStereo.
        arrangement = speakers_for(dir == kInput ? l.input_channels : l.output_channels);
        return kResultOk;
    }

    tresult PLUGIN_API canProcessSampleSize(int32 size) override {
        return size == kSample32 ? kResultOk : kResultFalse;
    }

    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    uint32 PLUGIN_API getTailSamples() override { return kNoTail; }

    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override {
        // Only 32-bit samples are processed; a set-up for any other size, or a rate that is no
        // rate or has no single-precision form, is refused and not stored.
        if (setup.symbolicSampleSize != kSample32 || !(setup.sampleRate > 0.0) ||
            setup.sampleRate > std::numeric_limits<float>::max()) {
            // The rate test is written as a negation so that NaN is caught too, because NaN > 0.0
            // is false. An infinite rate fails the upper limit.
            return kResultFalse;
        }
        AudioSettings settings;
        settings.sample_rate = static_cast<float>(setup.sampleRate);
        settings.min_block_size = 1;
        // A negative size is raised to 0 before the cast; -1 would otherwise become 4294967295.
        settings.max_block_size = static_cast<uint32_t>(std::max(setup.maxSamplesPerBlock, 0));
        // Every mode except offline, prefetch included, is run as realtime.
        settings.process_mode =
            setup.processMode == kOffline ? ProcessMode::offline : ProcessMode::realtime;
        driver().store_audio_settings(settings);
        return kResultOk;
    }

    tresult PLUGIN_API setProcessing(TBool state) override {
        if (state != 0) {
            driver().try_start_processing();
        } else {
            driver().stop_processing();
        }
        return kResultOk;
    }

    // Handles one block in a fixed order: pass on parameter changes, count the usable output
    // channels, copy input to output, process in place, then work out the silence flags. A block
    // without usable channels leaves early, after its parameter changes have been passed on.
    tresult PLUGIN_API process(ProcessData& data) override {
        ProcessDriver& d = driver();
        // Stands ahead of every return, so changes also arrive with calls that carry no audio, and
        // ahead of the processing, so they are there for this block.
        push_parameter_changes(data.inputParameterChanges, listing_, d);
        const uint32_t frames = static_cast<uint32_t>(std::max(data.numSamples, 0));

        AudioBusBuffers* out = data.numOutputs >= 1 ? data.outputs : nullptr;
        // The sample size is part of the test because the 32-bit and 64-bit buffer pointers share
        // a union; buffers of doubles must not be touched as floats.
        const bool has_audio = frames > 0 && data.symbolicSampleSize == kSample32 &&
                               out != nullptr && out->channelBuffers32 != nullptr &&
                               out->numChannels > 0;
        // The leading output channels of the layout that the host really gave.
        uint32_t channels = 0;
        if (has_audio) {
            // has_audio guarantees a positive channel count, so the cast cannot wrap. With a
            // stereo layout and four host channels, wanted is 2; if channel 1 is null, the count
            // stops at 1, because the driver is given an unbroken run of valid pointers.
            const uint32_t wanted =
                std::min(layout().output_channels, static_cast<uint32_t>(out->numChannels));
            while (channels < wanted && out->channelBuffers32[channels] != nullptr) {
                ++channels;
            }
        }
        if (channels == 0) {
            // Hosts flush parameters with calls that carry no audio: apply, process nothing.
            // Buffers that are there nonetheless get silence rather than what they held.
            if (has_audio) {
                for (int32 c = 0; c < out->numChannels; ++c) {
                    if (float* dst = out->channelBuffers32[c]) {
                        std::fill_n(dst, frames, 0.0f);
                    }
                }
            }
            d.flush_events();
            // A block of another sample size is refused, though its parameter changes have been
            // passed on by then.
            return data.symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
        }

        const AudioBusBuffers* in = data.numInputs >= 1 ? data.inputs : nullptr;
        // Runs over all the host's output channels, not just the ones to be processed. With a
        // stereo layout and four outputs, channels 0 and 1 receive the input, while 2 and 3 are
        // filled with zeros.
        for (int32 c = 0; c < out->numChannels; ++c) {
            float* dst = out->channelBuffers32[c];
            if (dst == nullptr) {
                continue;
            }
            const float* src = nullptr;
            if (static_cast<uint32_t>(c) < channels && in != nullptr &&
                in->channelBuffers32 != nullptr && c < in->numChannels) {
                src = in->channelBuffers32[c];
            }
            if (src == nullptr) {
                // No input for this channel, or an output channel beyond the layout.
                std::fill_n(dst, frames, 0.0f);
            } else if (src != dst) {
                // When a host uses one buffer for both input and output, the samples are already
                // in place and this is skipped. memmove rather than memcpy, so the two ranges may
                // overlap.
                std::memmove(dst, src, frames * sizeof(float));
            }
        }

        // The driver finds its input in the output buffers and overwrites it there, which is why
        // the copy above has to be finished first.
        d.process(out->channelBuffers32, channels, frames);

        // A channel is reported silent only when every sample of it is zero.
        uint64 silence = 0;
        // The flags are a 64-bit mask, and shifting by 64 or more is undefined, hence the limit.
        // If only the second channel of a stereo block is zero, the mask is 1 << 1, or 2.
        for (int32 c = 0; c < out->numChannels && c < 64; ++c) {
            const float* dst = out->channelBuffers32[c];
            // A missing channel keeps its bit clear. Negative zero compares equal to 0.0f and
            // counts as silence; NaN does not.
            if (dst != nullptr &&
                std::all_of(dst, dst + frames, [](float x) { return x == 0.0f; })) {
                silence |= uint64{1} << c;
            }
        }
        out->silenceFlags = silence;
        return kResultOk;
    }

    // IEditController --------------------------------------------------------------------
    tresult PLUGIN_API setComponentState(IBStream* /*state*/) override { return kResultOk; }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(listing_.size()); }

    tresult PLUGIN_API getParameterInfo(int32 index, ParameterInfo& info) override {
        Vst3ParamInfo p;
        // The answer is collected in a local record first, so the host's structure stays untouched
        // when the index is refused.
        const Vst3Result answer = vst3_param_info(listing_, plugin_->units(), index, p);
        if (answer != Vst3Result::ok) {
            return result_code(answer);
        }
        info = ParameterInfo{};
        info.id = p.id;
        copy_utf16(p.title, info.title, std::size(info.title));
        copy_utf16(p.short_title, info.shortTitle, std::size(info.shortTitle));
        copy_utf16(p.units, info.units, std::size(info.units));
        info.stepCount = p.step_count;
        info.defaultNormalizedValue = p.default_normalized;
        info.unitId = p.unit_id;
        info.flags = p.flags;
        return kResultOk;
    }

    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue value,
                                             String128 string) override {
        if (string == nullptr) {
            return kInvalidArgument;
        }
        std::string text;
        const Vst3Result answer = vst3_string_by_value(listing_, id, value, text);
        if (answer == Vst3Result::ok) {
            // The length is written out because an array parameter is really a pointer, on which
            // std::size does not work; String128 holds 128 units.
            copy_utf16(text, string, 128);
        }
        return result_code(answer);
    }

    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                             ParamValue& value) override {
        if (string == nullptr) {
            return kInvalidArgument;
        }
        double normalized = 0.0;
        // The host gives no length with the text, so the conversion is told how many units it may
        // read at most.
        const Vst3Result answer =
            vst3_value_by_string(listing_, id, utf16_to_utf8(string, MAX_TEXT_UNITS), normalized);
        if (answer == Vst3Result::ok) {
            // Written only on success, so the host's variable keeps its value when the text cannot
            // be read as one.
            value = normalized;
        }
        return result_code(answer);
    }

    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue value) override {
        return vst3_normalized_to_plain(listing_, id, value);
    }
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) override {
        return vst3_plain_to_normalized(listing_, id, plain);
    }
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override {
        return vst3_normalized_value(listing_, id);
    }
    // The host's controller-side value; this object is also the processor, so it applies at
    // once. The host sends the same change through process, where a glide starts.
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override {
        const ParamEntry* entry = listing_.find(id);
        if (entry == nullptr) {
            return kInvalidArgument;
        }
        // A value outside the range is pulled to the nearest end, for example 1.5 to 1.0. The
        // handler is not called, because the change came from the host itself.
        entry->param->set_normalized(static_cast<float>(std::clamp(value, 0.0, 1.0)));
        return kResultOk;
    }

    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override {
        set_handler(handler);
        return kResultOk;
    }

    // A new view whatever its name, while the plug-in has an editor.
    IPlugView* PLUGIN_API createView(FIDString /*name*/) override {
        gui::EditorHost* editor = plugin_->editor_host();
        if (editor == nullptr) {
            return nullptr;
        }
        // The view gets the editor, this object as edit context and the component interface. The
        // callback lets a closing view take itself off the list, so a later state load does not
        // reach for a view that is gone.
        IPlugView* view = create_vst3_view(ViewContext{
            *editor, *this, *static_cast<IComponent*>(this), [this](IPlugView* closing) {
                std::lock_guard lock(view_mutex_);
                std::erase(views_, closing);
            }});
        // Taken only after the view exists: the callback locks the same mutex, which is not
        // recursive, so creating the view under the lock could hang if the callback ran at once.
        std::lock_guard lock(view_mutex_);
        views_.push_back(view);
        return view;
    }

    // IUnitInfo --------------------------------------------------------------------------
    int32 PLUGIN_API getUnitCount() override { return static_cast<int32>(plugin_->units().size()); }

    tresult PLUGIN_API getUnitInfo(int32 index, UnitInfo& info) override {
        Vst3UnitInfo u;
        const Vst3Result answer = vst3_unit_info(plugin_->units(), index, u);
        if (answer != Vst3Result::ok) {
            return result_code(answer);
        }
        info = UnitInfo{};
        info.id = u.id;
        info.parentUnitId = u.parent_id;
        copy_utf16(u.name, info.name, std::size(info.name));
        info.programListId = u.program_list_id;
        return kResultOk;
    }

    // With no program lists, the list, program and pitch-name queries below are refused whatever
    // their arguments.
    int32 PLUGIN_API getProgramListCount() override { return 0; }
    tresult PLUGIN_API getProgramListInfo(int32 /*index*/, ProgramListInfo& /*info*/) override {
        return kInvalidArgument;
    }
    tresult PLUGIN_API getProgramName(ProgramListID /*list*/, int32 /*index*/,
                                      String128 /*name*/) override {
        return kInvalidArgument;
    }
    tresult PLUGIN_API getProgramInfo(ProgramListID /*list*/, int32 /*index*/,
                                      Vst::CString /*attribute*/, String128 /*value*/) override {
        return kInvalidArgument;
    }
    tresult PLUGIN_API hasProgramPitchNames(ProgramListID /*list*/, int32 /*index*/) override {
        return kResultFalse;
    }
    tresult PLUGIN_API getProgramPitchName(ProgramListID /*list*/, int32 /*index*/, int16 /*pitch*/,
                                           String128 /*name*/) override {
        return kResultFalse;
    }
    // No selection is stored: selectUnit accepts any unit without effect, and the root unit is
    // always the answer here.
    UnitID PLUGIN_API getSelectedUnit() override { return kRootUnitId; }
    tresult PLUGIN_API selectUnit(UnitID /*unit*/) override { return kResultOk; }
    tresult PLUGIN_API getUnitByBus(MediaType /*type*/, BusDirection /*dir*/, int32 /*bus*/,
                                    int32 /*channel*/, UnitID& /*unit*/) override {
        return kResultFalse;
    }
    tresult PLUGIN_API setUnitProgramData(int32 /*list_or_unit*/, int32 /*index*/,
                                          IBStream* /*data*/) override {
        return kResultFalse;
    }

private:
    ProcessDriver& driver() { return plugin_->driver(); }

    const PortLayout& layout() const {
        // The index is either the initial 0 or one that setBusArrangements found in the list, so
        // it stays in range as long as the module offers at least one layout.
        return module_.layouts[layout_index_.load(std::memory_order_acquire)];
    }

    static SpeakerArrangement speakers_for(uint32_t channels) {
        switch (channels) {
        case 1:
            return SpeakerArr::kMono;
        case 2:
            return SpeakerArr::kStereo;
        default:
            return SpeakerArr::kEmpty;
        }
    }

    tresult save_component_state(IBStream* stream) override;
    tresult load_component_state(IBStream* stream) override;

    // The new handler is counted before the old one is released, so setting the same handler again
    // cannot drop its last reference. The release waits until the lock is gone, because it runs
    // host code that might call back into this object.
    void set_handler(IComponentHandler* handler) {
        if (handler != nullptr) {
            handler->addRef();
        }
        IComponentHandler* old = nullptr;
        {
            std::lock_guard lock(handler_mutex_);
            old = handler_;
            handler_ = handler;
        }
        if (old != nullptr) {
            old->release();
        }
    }

    // gui::ParamEditContext: the editor's edits, on the editor thread. A set applies the value
    // at once, so the editor's next frame and the next block see it, and tells the host, which
    // records it and sends it back through process.
    // The call runs outside the lock on a reference of its own, so a host that answers an edit
    // by setting a new handler does not deadlock.
    template <typename Call>
    void with_handler(Call&& call) {
        // The smart pointer takes its reference under the lock, so a handler replaced by another
        // thread meanwhile stays alive until the call has returned. Without a handler the call is
        // simply left out.
        IPtr<IComponentHandler> handler;
        {
            std::lock_guard lock(handler_mutex_);
            handler = handler_;
        }
        if (handler) {
            call(*handler);
        }
    }
    // Tells the host that a gesture starts and touches no parameter; end_edit closes it, and the
    // values in between go through set_normalized.
    void begin_edit(uint32_t id) override {
        with_handler([&](IComponentHandler& h) { h.beginEdit(id); });
    }
    void set_normalized(uint32_t id, double normalized) override {
        const ParamEntry* entry = listing_.find(id);
        // An unknown id or a value that is NaN or infinite is dropped here, before either the
        // parameter or the host sees it.
        if (entry == nullptr || !std::isfinite(normalized)) {
            return;
        }
        // Set before the host is told, so a host that reads the parameter from within performEdit
        // finds it already changed.
        entry->param->set_normalized(static_cast<float>(normalized));
        with_handler([&](IComponentHandler& h) { h.performEdit(id, normalized); });
    }
    void end_edit(uint32_t id) override {
        with_handler([&](IComponentHandler& h) { h.endEdit(id); });
    }

    const ModuleBinding& module_;
    // Must stay declared ahead of listing_, which is initialised from it and refers to data the
    // binding owns.
    std::unique_ptr<PluginBinding> plugin_;
    const ParamListing& listing_; // the binding's, unchanged for its life
    // Written by setBusArrangements (main thread, while inactive), read by every thread.
    std::atomic<std::size_t> layout_index_{0};
    RefCount refs_;
    // Main thread sets it, the editor thread calls it.
    std::mutex handler_mutex_;
    IComponentHandler* handler_ = nullptr;
    // The views made and not yet gone (GUI thread); each view keeps this object alive.
    std::mutex view_mutex_;
    // Plain pointers, because a counted one would form a cycle with the reference each view holds
    // on this object, and neither would ever be freed.
    std::vector<IPlugView*> views_;
};

tresult Instance::save_component_state(IBStream* stream) {
    if (stream == nullptr) {
        return kInvalidArgument;
    }
    // The whole document exists before the first byte is written, so a failed save leaves the
    // host's stream untouched.
    const std::optional<std::string> document = plugin_->save_state();
    if (!document) {
        return kResultFalse;
    }
    StreamAdapter adapter(*stream);
    return write_whole_document(adapter, *document) ? kResultOk : kResultFalse;
}

tresult Instance::load_component_state(IBStream* stream) {
    if (stream == nullptr) {
        return kInvalidArgument;
    }
    StreamAdapter adapter(*stream);
    // Everything is read before the plug-in sees any of it, so a stream that fails halfway does
    // not change the state.
    const std::optional<std::string> bytes = read_rest_of_stream(adapter);
    if (!bytes) {
        return kResultFalse;
    }
    // With a view, the editor is asked to take the loaded size (its notice that every value
    // changed needs no action: it reads all values in every frame).
    const bool loaded = plugin_->load_state(*bytes, [this] {
        std::lock_guard lock(view_mutex_);
        for (IPlugView* view : views_) {
            request_view_resize(view);
        }
    });
    return loaded ? kResultOk : kResultFalse;
}

} // namespace

FUnknown* create_vst3_instance(const ModuleBinding& module, std::unique_ptr<PluginBinding> plugin) {
    // The same cast that queryInterface uses for FUnknown, so both give the same pointer. The
    // caller owns the first reference and has to release it.
    return static_cast<IComponent*>(new Instance(module, std::move(plugin)));
}

} // namespace pv::vst3
