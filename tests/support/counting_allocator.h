#pragma once
// Counts the heap allocations that the calling thread makes while a scope is open. Linking
// pv_test_counting_allocator replaces the global allocation functions of the test binary.

#include <cstddef>

namespace pv::test {

class AllocationScope {
public:
    AllocationScope();  // starts counting this thread's allocations from zero
    ~AllocationScope(); // stops counting
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    std::size_t allocations() const;
};

} // namespace pv::test
