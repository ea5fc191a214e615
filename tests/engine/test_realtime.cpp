// The audio path allocates nothing: a counting operator new around many host blocks driven
// through the framework's driver, with automation, glides, solo and bypass changes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/params/param_hash.h"
#include "framework/process/driver.h"
#include "src/plugin_host.h"
#include "tests/engine/engine_rig.h"
#include "tests/support/counting_allocator.h"

namespace pv {
namespace {

TEST(Realtime, ProcessingAllocatesNothing) {
    EqPluginHost host;
    ProcessDriver& driver = host.process_driver();
    ASSERT_TRUE(driver.activate(AudioSettings{48000.0f, 1, 512}));
    const ParamListing& listing = host.param_listing();
    // Looks a parameter up by the hash of its text id. All lookups happen before counting starts,
    // since the strings built for them may allocate.
    auto index_of = [&](const char* id) {
        return static_cast<std::uint32_t>(listing.index_of(param_hash(id)));
    };
    // Every band on and dynamic, with all splits, modes and 24 dB/oct cuts.
    std::vector<ParamEvent> setup;
    for (int n = 1; n <= 8; ++n) {
        auto id = [&](const char* f) {
            return index_of((std::string(f) + "_" + std::to_string(n)).c_str());
        };
        setup.push_back({0, id("en"), ParamEventKind::value, 1.0f});
        setup.push_back({0, id("dyn"), ParamEventKind::value, 0.8f});
        setup.push_back({0, id("thresh"), ParamEventKind::value, 0.2f});
        // Event values are normalized, so 0, 0.5 and 1 reach the three splits. The modes change
        // more slowly, with bands 1 and 2 on the first, 3 to 5 on the second and 6 to 8 on the
        // third, which mixes the combinations.
        setup.push_back({0, id("split"), ParamEventKind::value, float(n % 3) * 0.5f});
        setup.push_back({0, id("mode"), ParamEventKind::value, float((n / 3) % 3) * 0.5f});
        setup.push_back({0, id("shape"), ParamEventKind::value, float(n % 7) / 6.0f});
        setup.push_back({0, id("slope"), ParamEventKind::value, 1.0f});
    }
    const std::uint32_t freq_1 = index_of("freq_1");
    const std::uint32_t gain_3 = index_of("gain_3");
    const std::uint32_t solo_2 = index_of("solo_2");
    const std::uint32_t bypass = index_of("bypass");
    const std::uint32_t out_gain = index_of("out_gain");

    std::vector<float> l = test::noise(512, 1);
    std::vector<float> r = test::noise(512, 2);
    float* ch[2] = {l.data(), r.data()};
    for (const ParamEvent& e : setup) {
        driver.push_event(e);
    }
    driver.start_processing();
    driver.process(ch, 2, 512); // warm-up outside the count

    std::size_t allocations = 0;
    {
        test::AllocationScope scope;
        for (int block = 0; block < 400; ++block) {
            const float u = float(block % 17) / 16.0f;
            // Offsets are not fitted to the block: in a block of 37 frames the events at 100, 200
            // and 300 lie past its end, and handling those must not allocate either.
            driver.push_event({std::uint32_t(block % 500), freq_1, ParamEventKind::value, u});
            driver.push_event({100, gain_3, ParamEventKind::value, 1.0f - u});
            driver.push_event({200, gain_3, ParamEventKind::modulation, 0.1f});
            driver.push_event({300, out_gain, ParamEventKind::value, u});
            // Solo goes on at block 10, off at 60 and on again at 110. Bypass follows its own
            // period, on at 30 and off at 90, so the two overlap for a while.
            if (block % 50 == 10) {
                driver.push_event(
                    {7, solo_2, ParamEventKind::value, block % 100 == 10 ? 1.0f : 0.0f});
            }
            if (block % 60 == 30) {
                driver.push_event(
                    {0, bypass, ParamEventKind::value, block % 120 == 30 ? 1.0f : 0.0f});
            }
            driver.process(ch, block % 5 == 4 ? 1 : 2, block % 7 == 3 ? 37 : 512);
            // Resets at blocks 0, 97, 194, 291 and 388 fall inside the count, so they have to be
            // free of allocations as well.
            if (block % 97 == 0) {
                driver.reset();
            }
        }
        // Read while the scope is alive; the check itself comes after it, so nothing the test
        // framework allocates is counted.
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0u);
}

} // namespace
} // namespace pv
