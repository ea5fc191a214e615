/*
 * Replaces the global new and delete operators with ones that can count. The throwing forms of new
 * lead to one allocating function and the nothrow forms reach it through a wrapper, while every
 * delete hands its block to free. Counter and switch are thread-local: an AllocationScope resets
 * the one and turns on the other, so allocations of other threads do not show up in its result.
 * Scopes on one thread share this state, so an inner scope restarts the count and its end stops
 * counting for the outer one too.
 */
#include "tests/support/counting_allocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t allocation_count = 0;

void* counted(std::size_t size, std::size_t align) {
    if (counting) {
        // Counted before the memory is requested, so a failed attempt counts as well. Frees are
        // not counted.
        ++allocation_count;
    }
    // malloc(0) may return null, which would be mistaken for exhausted memory, hence the 1.
    // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at 64 become
    // 163 / 64 * 64 = 128.
    void* p = align <= alignof(std::max_align_t)
                  ? std::malloc(size == 0 ? 1 : size)
                  : std::aligned_alloc(align, (size + align - 1) / align * align);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// The exception has to be caught here, because letting it leave a noexcept function would
// terminate the program.
void* counted_nothrow(std::size_t size, std::size_t align) noexcept {
    try {
        return counted(size, align);
    } catch (...) {
        return nullptr;
    }
}

// Alignment passed by the forms without one; it selects the malloc branch of counted.
constexpr std::size_t plain = alignof(std::max_align_t);

} // namespace

namespace pv::test {

AllocationScope::AllocationScope() {
    allocation_count = 0;
    counting = true;
}
AllocationScope::~AllocationScope() {
    counting = false;
}
std::size_t AllocationScope::allocations() const {
    // Reads the calling thread's counter, so ask on the thread that opened the scope.
    return allocation_count;
}

} // namespace pv::test

// Every form goes through malloc / aligned_alloc and back through free, so the pairs match
// whichever form libstdc++ picks (its temporary buffers use the nothrow one).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    return counted(n, plain);
}
void* operator new[](std::size_t n) {
    return counted(n, plain);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted_nothrow(n, plain);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted_nothrow(n, plain);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return counted(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted_nothrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted_nothrow(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
// Size and alignment can be ignored, as free needs only the pointer, for aligned_alloc blocks too.
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
