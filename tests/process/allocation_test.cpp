// The driver's audio-thread calls allocate nothing, whatever events they apply.

#include <gtest/gtest.h>

#include "framework/process/driver.h"
#include "tests/process/fake_plugin.h"
#include "tests/support/counting_allocator.h"

namespace pv::test {
namespace {

TEST(ProcessDriverRealtime, AudioThreadCallsAllocateNothing) {
    FakePlugin plugin;
    ProcessDriver driver(plugin);
    // Activation stays outside the counting scope: preparing may allocate, the calls made while
    // audio runs may not.
    ASSERT_TRUE(driver.activate({48000.0f, 1, 512, ProcessMode::realtime}));
    plugin.record = false;
    StereoBuffer buffer(512);

    std::size_t allocations = 0;
    {
        AllocationScope scope;
        driver.start_processing();
        driver.try_start_processing();
        for (uint32_t block = 0; block < 200; ++block) {
            // Automation on every kind, out of order now and then, one event past the end.
            const float phase = static_cast<float>(block % 10) / 10.0f;
            // This offset grows with the block number, so from block 38 on the event is pushed
            // ahead of an earlier one at 37. The event at 600 lies past even a full block of 512.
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
            // Every third block has no frames, 67 of the 200, so the path for empty blocks is
            // counted as well.
            driver.process(buffer.channels.data(), 2, block % 3 == 0 ? 0u : 512u);
            if (block % 50 == 0) {
                driver.reset();
                driver.push_event(value_event(0, FakePlugin::gain_index, phase));
                driver.flush_events();
            }
        }
        // Read while the scope is open and before the GoogleTest macros run, as those may allocate
        // themselves.
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(plugin.piece_calls, 200); // the work really ran, split at the events
}

// The control for the test above: a counter that saw nothing would also report zero there. The
// pointer is kept so that the memory can be freed after the count is taken.
TEST(ProcessDriverRealtime, TheCounterSeesAllocations) {
    int* p = nullptr;
    std::size_t allocations = 0;
    {
        AllocationScope scope;
        p = new int(3);
        allocations = scope.allocations();
    }
    delete p;
    EXPECT_EQ(allocations, 1u);
}

} // namespace
} // namespace pv::test
