#pragma once
// A plug-in object as the framework leaves it after activation, with short ways to set
// parameters the way the framework applies them.

#include <cstdint>
#include <vector>

#include "src/engine/block.h"
#include "src/plugin.h"

namespace pv::test {

struct Rig {
    EqPlugin plugin = construct_plugin();
    float rate;

    explicit Rig(float sample_rate = 48000.0f) : rate(sample_rate) {
        prepare_audio(plugin, AudioSettings{sample_rate, 0, 512});
        settle();
    }
    EqParams& params() { return *plugin.params; }
    BandParams& band(int j) { return plugin.params->bands[j]; }

    // Activation's smoother reset: every float parameter stands at its current value.
    void settle() {
        for (BandParams& b : params().bands) {
            for (FloatParameter* f : {&b.freq, &b.gain, &b.q, &b.dyn, &b.thresh}) {
                f->reset_smoother();
            }
        }
        params().out_gain.reset_smoother();
    }
    // A host change after activation: the value is set and a glide starts.
    static void glide(FloatParameter& p, float plain, float rate) {
        p.load_plain(plain);
        p.start_glide(rate);
    }
    void enable(int j, std::int32_t shape, float freq, float gain, float q) {
        BandParams& b = band(j);
        b.en.set_plain(true);
        b.shape.set_index(shape);
        b.freq.load_plain(freq);
        b.gain.load_plain(gain);
        b.q.load_plain(q);
        settle();
    }

    void run(std::vector<float>& l, std::vector<float>& r) {
        float* ch[2] = {l.data(), r.data()};
        process_block(plugin, ch, 2, static_cast<std::uint32_t>(l.size()));
    }
    void run_mono(std::vector<float>& l) {
        float* ch[1] = {l.data()};
        process_block(plugin, ch, 1, static_cast<std::uint32_t>(l.size()));
    }
    void run_silent(std::uint32_t frames) { process_block(plugin, nullptr, 0, frames); }

    float offset(int j) const {
        return (*plugin.dyn_gain_offsets)[j].load(std::memory_order_relaxed);
    }
    float peak_l() const { return plugin.peak_l->load(std::memory_order_relaxed); }
    float peak_r() const { return plugin.peak_r->load(std::memory_order_relaxed); }
};

// Deterministic noise in [-amp, amp].
inline std::vector<float> noise(std::size_t n, std::uint32_t seed, float amp = 0.5f) {
    std::vector<float> v(n);
    std::uint32_t s = seed * 2654435761u + 1u;
    for (float& x : v) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = amp * (static_cast<float>(s >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return v;
}

inline std::vector<float> ring_tail(const SampleRing& ring, std::size_t n) {
    std::vector<float> frame(SampleRing::kFrame);
    ring.copy_latest(frame.data());
    return {frame.end() - static_cast<std::ptrdiff_t>(n), frame.end()};
}

} // namespace pv::test
