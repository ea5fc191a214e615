#pragma once
// The reference count of the module's own objects: each starts with the creator's reference
// and deletes itself when the last one is released. Any thread.

#include <atomic>

#include "pluginterfaces/base/funknown.h"

namespace pv::vst3 {

class RefCount {
public:
    Steinberg::uint32 add() { return ++refs_; }
    // Answers the references left; 0 means the caller must delete the object now.
    Steinberg::uint32 drop() { return --refs_; }

private:
    std::atomic<Steinberg::uint32> refs_{1};
};

// Inside a class that holds a RefCount named refs_.
#define PV_VST3_REFCOUNTED_METHODS                                                                 \
    Steinberg::uint32 PLUGIN_API addRef() override {                                               \
        return refs_.add();                                                                        \
    }                                                                                              \
    Steinberg::uint32 PLUGIN_API release() override {                                              \
        const Steinberg::uint32 left = refs_.drop();                                               \
        if (left == 0) {                                                                           \
            delete this;                                                                           \
        }                                                                                          \
        return left;                                                                               \
    }

} // namespace pv::vst3
