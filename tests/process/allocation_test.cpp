// Counts heap allocations made by this thread while a counting scope is open, by replacing the
// global allocation functions of the test binary.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "framework/process/driver.h"
#include "tests/process/fake_plugin.h"

namespace {
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* counted_alloc(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t align) {
    if (counting) {
        ++allocations;
    }
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return counted_alloc(size);
}
void* operator new[](std::size_t size) {
    return counted_alloc(size);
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
void* operator new(std::size_t size, std::align_val_t a) {
    return counted_aligned_alloc(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return counted_aligned_alloc(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace pv::test {
namespace {

TEST(ProcessDriverRealtime, AudioThreadCallsAllocateNothing) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    ASSERT_TRUE(driver.activate({48000.0f, 1, 512, ProcessMode::realtime}));
    plugin.record = false;
    StereoBuffer buffer(512);

    allocations = 0;
    counting = true;
    driver.start_processing();
    driver.try_start_processing();
    for (uint32_t block = 0; block < 200; ++block) {
        // Automation on every kind, out of order now and then, one event past the end.
        const float phase = static_cast<float>(block % 10) / 10.0f;
        driver.push_event(value_event(block % 512, FakePlugin::gain_index, phase));
        driver.push_event(value_event(37, FakePlugin::freq_index, 1.0f - phase));
        driver.push_event(modulation_event(200, FakePlugin::freq_index, phase - 0.5f));
        driver.push_event(value_event(300, FakePlugin::on_index, phase > 0.5f ? 1.0f : 0.0f));
        driver.push_event(value_event(301, FakePlugin::mode_index, phase));
        driver.push_event(value_event(600, FakePlugin::thresh_index, phase));
        if (block == 100) { // one block past the event capacity
            for (std::size_t i = 0; i < ProcessDriver::event_capacity; ++i) {
                driver.push_event(value_event(400, FakePlugin::gain_index, phase));
            }
        }
        driver.process(buffer.channels.data(), 2, block % 3 == 0 ? 0u : 512u);
        if (block % 50 == 0) {
            driver.reset();
            driver.push_event(value_event(0, FakePlugin::gain_index, phase));
            driver.flush_events();
        }
    }
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(plugin.piece_calls, 200); // the work really ran, split at the events
}

TEST(ProcessDriverRealtime, TheCounterSeesAllocations) {
    allocations = 0;
    counting = true;
    auto* p = new int(3);
    counting = false;
    delete p;
    EXPECT_EQ(allocations, 1u);
}

} // namespace
} // namespace pv::test
