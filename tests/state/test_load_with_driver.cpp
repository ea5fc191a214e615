// A load wired to the processing driver, as both wrappers do it: smoothers of the named
// parameters are reset and the plug-in re-prepared only once AudioSettings exist.
#include "src/saved_state.h"

#include "framework/process/driver.h"

#include <gtest/gtest.h>

namespace pv {
namespace {

struct Rig final : ProcessHooks {
    std::shared_ptr<EqParams> params = construct_params();
    ParamListing listing = make_param_listing(params);
    ProcessDriver driver{*this};
    std::vector<float> prepared_rates;
    int clears = 0;

    bool prepare(const AudioSettings& s) override {
        prepared_rates.push_back(s.sample_rate);
        return true;
    }
    void clear_filter_state() override { ++clears; }
    void process_piece(float* const*, uint32_t, uint32_t) override {}
    std::span<const ParamEntry> parameters() const override { return listing.entries(); }

    bool load(std::string_view doc) {
        return load_state_json(
            *params, listing.entries(), doc,
            [this](std::span<const uint32_t> named) { driver.reprepare_after_load(named); });
    }
    uint32_t position(const char* id) {
        return static_cast<uint32_t>(listing.find_id(id) - listing.entries().data());
    }
};

constexpr const char* DOC = R"({"params":{"freq_1":{"f32":2000},"gain_1":{"bool":true},)"
                            R"("dyn_1":{"f32":4}},"fields":{}})";

TEST(StateLoadWithDriver, BeforeActivationOnlyValuesChange) {
    Rig rig;
    ASSERT_TRUE(rig.load(DOC));
    EXPECT_EQ(rig.params->bands[0].freq.plain(), 2000.0f);
    EXPECT_TRUE(rig.prepared_rates.empty());
    EXPECT_EQ(rig.clears, 0);
    EXPECT_EQ(rig.params->bands[0].freq.smoother().target(), 0.0f); // left idle
}

TEST(StateLoadWithDriver, AfterActivationSmoothersResetAndPluginReprepared) {
    Rig rig;
    ASSERT_TRUE(rig.driver.activate({48000.0f, 32, 512, ProcessMode::realtime}));
    rig.driver.deactivate(); // settings survive deactivation
    // Start glides on freq_1 and gain_1 through the audio path.
    rig.driver.push_event({0, rig.position("freq_1"), ParamEventKind::value, 0.9f});
    rig.driver.push_event({0, rig.position("gain_1"), ParamEventKind::value, 1.0f});
    float l[8] = {}, r[8] = {};
    float* ch[] = {l, r};
    rig.driver.process(ch, 2, 8);
    ASSERT_GT(rig.params->bands[0].freq.smoother().steps_left(), 0);
    ASSERT_GT(rig.params->bands[0].gain.smoother().steps_left(), 0);
    const size_t prepares = rig.prepared_rates.size();
    const int clears = rig.clears;

    ASSERT_TRUE(rig.load(DOC));
    const Smoother& freq = rig.params->bands[0].freq.smoother();
    EXPECT_EQ(freq.steps_left(), 0);
    EXPECT_EQ(freq.current(), 2000.0f);
    EXPECT_EQ(rig.params->bands[0].freq.next_smoothed(), 2000.0f); // no glide
    // gain_1's value was skipped (a bool), yet its smoother is reset to its current value.
    const Smoother& gain = rig.params->bands[0].gain.smoother();
    EXPECT_EQ(gain.steps_left(), 0);
    EXPECT_EQ(gain.current(), 18.0f);
    EXPECT_EQ(rig.prepared_rates.size(), prepares + 1);
    EXPECT_EQ(rig.prepared_rates.back(), 48000.0f);
    EXPECT_EQ(rig.clears, clears + 1); // the clear after prepare, with flush-to-zero on
}

} // namespace
} // namespace pv
