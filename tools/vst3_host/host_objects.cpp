/*
 * Implements the objects a plug-in calls back into, and keeps what it tells them in plain members
 * the host side can read or preset. Interface queries hand out pointers without counting, since
 * the host owns these objects. Run-loop handlers are different: registering takes a reference on
 * the plug-in's object and unregistering gives it back. Handlers are called only from pump, on the
 * caller's thread.
 */
#include "tools/vst3_host/host_objects.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace pv::vst3_host {

using namespace Steinberg;

namespace {

// Serves the classes that implement a single interface. Taking self as Interface* makes the
// address stored in obj the one a caller expects after casting the void pointer back. An unknown
// id clears obj, so no stale pointer is left behind.
template <typename Interface>
tresult answer_query(Interface* self, const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, Interface::iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
    return answer_query<IBStream>(this, iid, obj);
}

// A short read is a success: with 10 bytes, position 8 and n 5, it copies 2, moves to 10 and
// reports 2. At the end it reports 0, still with kResultOk.
tresult PLUGIN_API MemoryStream::read(void* buffer, int32 n, int32* read) {
    if (read != nullptr) {
        *read = 0;
    }
    if (buffer == nullptr || n < 0) {
        return kInvalidArgument;
    }
    // The position may lie past the end after a seek: size 10 and position 14 give -4, which is
    // raised to 0. Comparing in 64 bits keeps the later narrowing exact, as the result is at most
    // n.
    const int64 available = std::max<int64>(0, static_cast<int64>(bytes_.size()) - position_);
    const int32 count = static_cast<int32>(std::min<int64>(n, available));
    if (count > 0) {
        std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
    }
    position_ += count;
    if (read != nullptr) {
        *read = count;
    }
    return kResultOk;
}

// Calls are counted before any check, so refused ones show in write_calls too. Arguments are
// checked before writes_move_nothing, so a bad buffer is still an error in that mode.
tresult PLUGIN_API MemoryStream::write(void* buffer, int32 n, int32* written) {
    ++write_calls;
    if (written != nullptr) {
        *written = 0;
    }
    if (refuse_writes) {
        return kResultFalse;
    }
    if (buffer == nullptr || n < 0) {
        return kInvalidArgument;
    }
    if (writes_move_nothing) {
        return kResultOk;
    }
    // With a limit of 4 and n of 10, 4 bytes move and the answer is kResultOk, so a caller has to
    // look at written and loop for the rest.
    const int32 count = max_write_per_call > 0 ? std::min(n, max_write_per_call) : n;
    const auto end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    // Grows but never shrinks, so overwriting in the middle keeps the tail. A gap left by a seek
    // fills with zeros: size 3, position 5 and 2 bytes give size 7 with bytes 3 and 4 zero.
    if (bytes_.size() < end) {
        bytes_.resize(end);
    }
    std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    if (written != nullptr) {
        *written = count;
    }
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    switch (mode) {
    case kIBSeekSet:
        base = 0;
        break;
    case kIBSeekCur:
        base = position_;
        break;
    case kIBSeekEnd:
        base = static_cast<int64>(bytes_.size());
        break;
    default:
        return kInvalidArgument;
    }
    // Tested before position_ changes, so a refused seek leaves it alone. With 10 bytes, -3 from
    // the end gives 7 and -12 is refused; a target past the end is allowed.
    if (base + pos < 0) {
        return kResultFalse;
    }
    position_ = base + pos;
    if (result != nullptr) {
        *result = position_;
    }
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
    if (refuse_tell) {
        return kResultFalse;
    }
    if (pos == nullptr) {
        return kInvalidArgument;
    }
    *pos = position_;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
    return answer_query<Vst::IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& offset, Vst::ParamValue& value) {
    if (index < 0 || index >= getPointCount()) {
        return kInvalidArgument;
    }
    offset = points_[static_cast<size_t>(index)].first;
    value = points_[static_cast<size_t>(index)].second;
    return kResultOk;
}

// Points stay in the order of the calls, neither sorted nor merged, so a caller that needs rising
// offsets must add them that way.
tresult PLUGIN_API ParamValueQueue::addPoint(int32 offset, Vst::ParamValue value, int32& index) {
    index = getPointCount();
    points_.emplace_back(offset, value);
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
    return answer_query<Vst::IParameterChanges>(this, iid, obj);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) {
        return nullptr;
    }
    return queues_[static_cast<size_t>(index)].get();
}

// Looks for the id first, so there is one queue per parameter; index tells its place in either
// case.
Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id,
                                                                     int32& index) {
    for (size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    }
    index = getParameterCount();
    // Each queue has its own allocation, so pointers handed out earlier survive growth of the
    // vector, until clear.
    queues_.push_back(std::make_unique<ParamValueQueue>(id));
    return queues_.back().get();
}

void ParameterChanges::add(Vst::ParamID id, int32_t offset, double value) {
    int32 index = 0;
    int32 point = 0;
    addParameterData(id, index)->addPoint(offset, value, point);
}

tresult PLUGIN_API RecordingHandler::queryInterface(const TUID iid, void** obj) {
    return answer_query<Vst::IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API RecordingHandler::beginEdit(Vst::ParamID id) {
    // Begin and end carry no value; the fixed 0.0 keeps Call comparisons predictable. All three
    // kinds share one list, which preserves their order.
    calls.push_back({'b', id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    calls.push_back({'p', id, value});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::endEdit(Vst::ParamID id) {
    calls.push_back({'e', id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::restartComponent(int32 flags) {
    restarts.push_back(flags);
    return kResultOk;
}

tresult PLUGIN_API HostFrame::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    // FUnknown is reachable through both bases, so one must be chosen: IPlugFrame answers for it.
    // The run loop below is another base with its own address, hence the separate casts.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    if (offer_run_loop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostFrame::resizeView(IPlugView* view, ViewRect* size) {
    if (view == nullptr || size == nullptr) {
        return kInvalidArgument;
    }
    // Recorded before the answer, so refused requests are listed as well. The view itself is not
    // called.
    resizes.emplace_back(size->getWidth(), size->getHeight());
    return accept_resize ? kResultOk : kResultFalse;
}

tresult PLUGIN_API HostFrame::registerEventHandler(Linux::IEventHandler* handler,
                                                   Linux::FileDescriptor fd) {
    if (handler == nullptr) {
        return kInvalidArgument;
    }
    handler->addRef();
    // One entry and one reference per call, so a handler may appear several times with different
    // descriptors.
    fds.emplace_back(handler, fd);
    return kResultOk;
}

tresult PLUGIN_API HostFrame::unregisterEventHandler(Linux::IEventHandler* handler) {
    for (auto it = fds.begin(); it != fds.end(); ++it) {
        if (it->first == handler) {
            // Removes the first match only, so a handler with two descriptors needs two calls.
            // Erasing before release means the list never holds a pointer to an object that
            // release may have destroyed.
            fds.erase(it);
            handler->release();
            return kResultOk;
        }
    }
    return kInvalidArgument;
}

// The interval is ignored: a timer fires once per pump, however much time has passed.
tresult PLUGIN_API HostFrame::registerTimer(Linux::ITimerHandler* handler,
                                            Linux::TimerInterval /*ms*/) {
    if (handler == nullptr) {
        return kInvalidArgument;
    }
    handler->addRef();
    timers.push_back(handler);
    return kResultOk;
}

tresult PLUGIN_API HostFrame::unregisterTimer(Linux::ITimerHandler* handler) {
    const auto it = std::find(timers.begin(), timers.end(), handler);
    if (it == timers.end()) {
        return kInvalidArgument;
    }
    timers.erase(it);
    handler->release();
    return kResultOk;
}

// Descriptors come first, and the timers are copied only afterwards: a timer registered by a
// descriptor callback fires in the same turn, one registered by a timer callback waits for the
// next.
void HostFrame::pump() {
    // Copies: a callback may unregister itself or others.
    // Copies, each entry checked before its call: a callback may unregister itself or others.
    const auto fd_list = fds;
    for (const auto& entry : fd_list) {
        if (std::find(fds.begin(), fds.end(), entry) != fds.end()) {
            entry.first->onFDIsSet(entry.second);
        }
    }
    const auto timer_list = timers;
    for (Linux::ITimerHandler* t : timer_list) {
        if (std::find(timers.begin(), timers.end(), t) != timers.end()) {
            t->onTimer();
        }
    }
}

std::string to_utf8(const Vst::TChar* text) {
    // The plug-in's texts here are ASCII; anything wider shows as '?'.
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        const auto u = static_cast<char16_t>(*text);
        // Works per UTF-16 unit, so a character outside the basic plane becomes two question
        // marks.
        out += u < 0x80 ? static_cast<char>(u) : '?';
    }
    return out;
}

std::u16string to_utf16(const std::string& ascii) {
    // Widens byte by byte without decoding, so only ASCII input comes out right.
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace pv::vst3_host
