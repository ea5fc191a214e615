#pragma once
// Host-side objects that a VST3 host hands to a plug-in. They live on the host's stack or in its
// fixtures: reference counting is answered but never frees them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace pv::vst3_host {

// Reference counting for host objects owned by the host itself.
#define PV_HOST_OWNED_REFCOUNT                                                                     \
    Steinberg::uint32 PLUGIN_API addRef() override {                                               \
        return 1;                                                                                  \
    }                                                                                              \
    Steinberg::uint32 PLUGIN_API release() override {                                              \
        return 1;                                                                                  \
    }

// A seekable memory stream with knobs for the habits of real host streams.
class MemoryStream final : public Steinberg::IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    PV_HOST_OWNED_REFCOUNT

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 n,
                                       Steinberg::int32* read) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 n,
                                        Steinberg::int32* written) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    const std::string& bytes() const { return bytes_; }
    int64_t position() const { return position_; }
    void set_position(int64_t p) { position_ = p; }

    // At most this many bytes move per write call (0: no limit).
    int32_t max_write_per_call = 0;
    // Every write answers kResultFalse and moves nothing.
    bool refuse_writes = false;
    // Writes answer kResultOk but move nothing, as a full disk might.
    bool writes_move_nothing = false;
    // tell answers kResultFalse.
    bool refuse_tell = false;
    int write_calls = 0;

private:
    std::string bytes_;
    int64_t position_ = 0;
};

class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
    explicit ParamValueQueue(Steinberg::Vst::ParamID id) : id_(id) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    PV_HOST_OWNED_REFCOUNT

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    Steinberg::int32 PLUGIN_API getPointCount() override {
        return static_cast<Steinberg::int32>(points_.size());
    }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset,
                                           Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

private:
    Steinberg::Vst::ParamID id_;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points_;
};

class ParameterChanges final : public Steinberg::Vst::IParameterChanges {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    PV_HOST_OWNED_REFCOUNT

    Steinberg::int32 PLUGIN_API getParameterCount() override {
        return static_cast<Steinberg::int32>(queues_.size());
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    // Adds one point, to a new queue for the id or to its existing one.
    void add(Steinberg::Vst::ParamID id, int32_t offset, double value);
    void clear() { queues_.clear(); }

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues_;
};

// Records what the plug-in tells the host about edits.
class RecordingHandler final : public Steinberg::Vst::IComponentHandler {
public:
    struct Call {
        char kind; // 'b'egin, 'p'erform, 'e'nd
        Steinberg::Vst::ParamID id;
        double value;
        bool operator==(const Call&) const = default;
    };

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    PV_HOST_OWNED_REFCOUNT

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    std::vector<Call> calls;
    std::vector<Steinberg::int32> restarts;
};

// The host's frame around a plug-in view, with the Linux run loop a host offers through it
// (unless `offer_run_loop` is false). The loop runs only when the test pumps it.
class HostFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    PV_HOST_OWNED_REFCOUNT

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* size) override;

    Steinberg::tresult PLUGIN_API registerEventHandler(
        Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override;
    Steinberg::tresult PLUGIN_API
    unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // One turn of the loop: every registered timer fires and every descriptor is reported.
    void pump();

    bool offer_run_loop = true;
    bool accept_resize = true;
    std::vector<std::pair<int32_t, int32_t>> resizes; // width, height of each resizeView
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> fds;
    std::vector<Steinberg::Linux::ITimerHandler*> timers;
};

// UTF-16 texts from and to the host's side.
std::string to_utf8(const Steinberg::Vst::TChar* text);
std::u16string to_utf16(const std::string& ascii);

} // namespace pv::vst3_host
