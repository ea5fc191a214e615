#pragma once
// A value behind a read-write lock: the editor state, shared between the adapter (which holds it
// for writing during every frame) and whoever else needs to look at it.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace pv::gui {

template <class T>
class RwCell {
public:
    template <class... Args>
    explicit RwCell(Args&&... args) : value_(std::forward<Args>(args)...) {}

    template <class Lock, class Ref>
    class Guard {
    public:
        Guard(std::shared_mutex& m, Ref v) : lock_(m), value_(v) {}
        Ref operator*() const { return value_; }
        auto* operator->() const { return &value_; }

    private:
        Lock lock_;
        Ref value_;
    };

    Guard<std::unique_lock<std::shared_mutex>, T&> write() { return {mutex_, value_}; }
    Guard<std::shared_lock<std::shared_mutex>, const T&> read() const { return {mutex_, value_}; }

private:
    mutable std::shared_mutex mutex_;
    T value_;
};

} // namespace pv::gui
