// A parameter written from three threads at once, as hosts do: the editor's edit (main thread),
// host automation and a CLAP modulation event (audio thread). Whatever the interleaving, once the
// writes are done the values must agree with each other: the unmodulated plain value with its
// normalized value, and the current value with the unmodulated one and the offset.

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/params/bool_param.h"
#include "framework/params/enum_param.h"
#include "framework/params/float_param.h"

namespace pv {
namespace {

constexpr EnumVariant SHAPES[] = {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"},
                                  {"e", "E"}, {"f", "F"}, {"g", "G"}};

// Expected plain value of a normalized value, from the mappings of each kind.
struct Kind {
    std::string name;
    Parameter* param;
    std::vector<float> values;  // normalized values that the two setters send
    std::vector<float> offsets; // modulation offsets
    std::function<double(float n)> plain_of;
};

// Runs `rounds` rounds in which three threads each make one write at the same moment, and
// counts the rounds after which the cells disagree.
int disagreeing_rounds(const Kind& k, int rounds) {
    std::atomic<int> go{-1};
    std::atomic<int> done{0};
    auto writer = [&](auto write) {
        return std::thread([&, write] {
            for (int r = 0; r < rounds; ++r) {
                while (go.load(std::memory_order_acquire) < r) {
                    std::this_thread::yield();
                }
                write(r);
                done.fetch_add(1, std::memory_order_acq_rel);
            }
        });
    };
    const auto pick = [](const std::vector<float>& v, int r, int salt) {
        return v[static_cast<std::size_t>(r * 7 + salt) % v.size()];
    };
    Parameter& p = *k.param;
    std::thread editor = writer([&](int r) { p.set_normalized(pick(k.values, r, 0)); });
    std::thread automation = writer([&](int r) { p.set_normalized(pick(k.values, r, 3)); });
    std::thread modulation = writer([&](int r) { p.set_modulation(pick(k.offsets, r, 5)); });

    int bad = 0;
    for (int r = 0; r < rounds; ++r) {
        go.store(r, std::memory_order_release);
        while (done.load(std::memory_order_acquire) < 3 * (r + 1)) {
            std::this_thread::yield();
        }
        const float unmod_n = p.unmodulated_normalized();
        const float offset = pick(k.offsets, r, 5);
        const float n = std::fmin(std::fmax(unmod_n + offset, 0.0f), 1.0f);
        const bool one_of_the_sent =
            unmod_n == pick(k.values, r, 0) || unmod_n == pick(k.values, r, 3);
        const bool unmod_pair = p.unmodulated_plain_value() == k.plain_of(unmod_n);
        const bool current = p.normalized() == n && p.plain_value() == k.plain_of(n);
        bad += one_of_the_sent && unmod_pair && current ? 0 : 1;
    }
    editor.join();
    automation.join();
    modulation.join();
    return bad;
}

TEST(ParameterWrites, ConcurrentEditsAutomationAndModulationLeaveConsistentValues) {
    // Linear -18..18 dB; eighths keep every sum and product exact in single precision.
    FloatParameter gain(FloatParamConfig{
        .name = "Gain", .default_value = 0.0f, .range = FloatRange::linear(-18.0f, 18.0f)});
    BoolParameter on("On", false);
    EnumParameter shape("Shape", SHAPES, 0);
    const std::vector<Kind> kinds = {
        {"float",
         &gain,
         {0.0f, 0.25f, 0.5f, 0.625f, 1.0f},
         {0.0f, -0.375f, 0.125f, 0.5f},
         [](float n) { return -18.0f + n * 36.0f; }},
        {"bool",
         &on,
         {0.0f, 1.0f},
         {0.0f, -0.75f, 0.25f, 1.0f},
         [](float n) { return n > 0.5f ? 1.0 : 0.0; }},
        {"enum",
         &shape,
         {0.0f, 2.0f / 6.0f, 3.0f / 6.0f, 1.0f},
         {0.0f, -0.5f, 1.0f / 6.0f, 0.25f},
         [](float n) { return std::round(n * 6.0f); }},
    };
    for (const Kind& k : kinds) {
        EXPECT_EQ(disagreeing_rounds(k, 20000), 0) << k.name;
    }
}

} // namespace
} // namespace pv
