#include "src/engine/block.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "src/engine/band.h"
#include "src/engine/biquad.h"
#include "src/engine/chain.h"
#include "src/engine/lanes.h"
#include "src/plugin.h"

namespace pv {

namespace {

constexpr std::uint32_t SHAPE_LOW_CUT = 3;
constexpr std::uint32_t SHAPE_HIGH_CUT = 4;
constexpr std::uint32_t SHAPE_BAND_PASS = 6;
constexpr std::uint32_t SHAPE_COUNT = 7;
constexpr std::int32_t MODE_MID = 1;
constexpr std::int32_t MODE_SIDE = 2;
constexpr std::int32_t SLOPE_24DB = 1;
constexpr std::int32_t SPLIT_TRANSIENT = 1;
constexpr std::int32_t SPLIT_SUSTAIN = 2;
constexpr float DYNAMIC_RANGE_MIN_DB = 0.05f;
constexpr float MAX_BAND_GAIN_DB = 24.0f;

// Advances a smoother n samples exactly as n reads would; free once it rests.
inline void skip_smoothed(FloatParameter& p, std::uint32_t n) noexcept {
    while (n > 0 && p.smoother().steps_left() > 0) {
        p.next_smoothed();
        --n;
    }
}

// The framework's decibel-to-gain conversion; -100 dB and below (and NaN) is silence.
inline float db_to_gain(float db) noexcept {
    return db > -100.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;
}

inline std::uint32_t stereo_mode_of(std::int32_t mode) noexcept {
    return mode == MODE_MID ? 1u : mode == MODE_SIDE ? 2u : 0u;
}

// The gain this band aims at for the next 32 samples: the smoothed static gain plus the dynamic
// amount, both scaled by the split factor, within +-24 dB.
struct ControlGain {
    float target_db = 0.0f;
    bool detector_needed = false;
};

// Everything the gain of a control point is made from, as bits: the gain is a pure function of
// them, so equal inputs give the gain computed before.
struct GainInputs {
    std::uint32_t gain = 0;
    std::uint32_t range = 0;
    std::uint32_t thresh = 0;
    std::uint32_t level = 0;
    std::uint32_t fast = 0;
    std::uint32_t slow = 0;
    std::int32_t split = 0;
    bool operator==(const GainInputs&) const = default;
};

// fmax and fmin against a bound that is a number, without the library call: a NaN gives the
// bound, as those do. The operands here are never -0 (envelopes are +0 or above, a logarithm
// of 1e-6 or more is not -0), so no tie of zeros with opposite signs arises.
inline float at_least(float x, float bound) noexcept {
    return x > bound ? x : bound;
}
inline float at_most(float x, float bound) noexcept {
    return x < bound ? x : bound;
}

// Inlined: built in registers, its inputs are not stored piecemeal and read back whole.
__attribute__((always_inline)) inline ControlGain band_control_gain(const GainInputs& in) noexcept {
    const float gain = std::bit_cast<float>(in.gain);
    const float range = std::bit_cast<float>(in.range);
    bool active = std::fabs(range) > DYNAMIC_RANGE_MIN_DB;
    float amount = 0.0f;
    if (active) {
        // 0 at the threshold, the full range 18 dB above it.
        const float level_db = 20.0f * std::log10(at_least(std::bit_cast<float>(in.level), 1e-6f));
        amount = at_most(at_least(level_db - std::bit_cast<float>(in.thresh), 0.0f) / 18.0f, 1.0f) *
                 range;
    }
    float factor = 1.0f;
    if (in.split == SPLIT_TRANSIENT || in.split == SPLIT_SUSTAIN) {
        const float fast = std::bit_cast<float>(in.fast);
        const float slow = std::bit_cast<float>(in.slow);
        const float x = at_least(fast - slow, 0.0f) / at_least(fast + 1e-5f, 1e-5f) * 2.2f;
        const float transient = at_most(x, 1.0f);
        factor = in.split == SPLIT_TRANSIENT ? transient : 1.0f - transient;
        active = true;
    }
    // clamp lets a NaN through, as the arithmetic does everywhere else.
    return {std::clamp((gain + amount) * factor, -MAX_BAND_GAIN_DB, MAX_BAND_GAIN_DB), active};
}

// What a band's control point handed to update_band_coeffs, as bits. A second call with the
// same inputs and no redesign between is a no-op: after a redesign every distance is 0, and
// without one the distances are those that triggered nothing before, the detector's included,
// which after its first design only follows triggers of the band's own.
struct DesignInputs {
    std::uint32_t freq = 0;
    std::uint32_t q = 0;
    std::uint32_t gain_db = 0;
    std::uint32_t shape = 0;
    bool active = false;
    bool known = false;
    bool operator==(const DesignInputs&) const = default;
};

// What this call's control points designed from so far. The solo filters are only ever set,
// from a pure design, so the same frequency and Q give them the same coefficients again.
struct ControlMemory {
    DesignInputs bands[kBandCount];
    GainInputs gain_inputs[kBandCount];
    ControlGain gains[kBandCount];
    bool gain_known[kBandCount] = {};
    std::uint32_t solo_freq = 0;
    std::uint32_t solo_q = 0;
    bool solo_known = false;
    // Bands whose control point gives what it gave last time while no parameter changes and
    // their smoothers rested already: switched off, or enabled and static (not soloed).
    // Parameter::changes() at that control point.
    std::uint32_t steady = 0;
    std::uint32_t changes = 0;
    bool changes_known = false;
};

// Control point: every band's smoothers advance one sample, enabled bands are redesigned as
// their settings moved, the soloed band's listening filter follows at once. Answers the bands
// whose sections got a new design, bit j for band j.
// A band of `memory.steady` whose smoothers rest (not in `moving`) is skipped while no parameter
// changed: its smoothers give their targets without moving, so it would read the inputs of last
// time, redesign nothing and store the offset it stored before.
std::uint32_t run_control_point(EqPlugin& plugin, EqParams& params, float fs, int solo,
                                std::uint32_t moving, ControlMemory& memory) noexcept {
    BandFloatCells& offsets = *plugin.dyn_gain_offsets;
    std::uint32_t redesigned = 0;
    const std::uint32_t changes = Parameter::changes();
    const std::uint32_t skip =
        memory.changes_known && memory.changes == changes ? memory.steady & ~moving : 0u;
    memory.changes = changes;
    memory.changes_known = true;
    std::uint32_t steady = 0;
    // Only a band that rests now reads at this point what it reads at the next.
    const std::uint32_t may_repeat = ~moving & ~(solo >= 0 ? 1u << solo : 0u);
    for (int j = 0; j < kBandCount; ++j) {
        if ((skip >> j) & 1u) {
            steady |= 1u << j;
            continue;
        }
        BandParams& p = params.bands[j];
        BandDsp& band = plugin.bands[j];
        const float freq = p.freq.next_smoothed();
        const float gain = p.gain.next_smoothed();
        const float q = p.q.next_smoothed();
        if (j == solo) {
            const std::uint32_t f = std::bit_cast<std::uint32_t>(freq);
            const std::uint32_t qb = std::bit_cast<std::uint32_t>(q);
            const bool same = memory.solo_known && memory.solo_freq == f && memory.solo_q == qb &&
                              plugin.solo_filter_l.ramp_left == 0 &&
                              plugin.solo_filter_r.ramp_left == 0;
            if (!same) {
                memory.solo_freq = f;
                memory.solo_q = qb;
                memory.solo_known = true;
                const BiquadCoeffs c =
                    design_biquad(SHAPE_BAND_PASS, freq, std::fmax(q, DETECTOR_MIN_Q), 0.0f, fs);
                plugin.solo_filter_l.set_coeffs(c);
                plugin.solo_filter_r.set_coeffs(c);
            }
        }
        if (!p.en.plain()) {
            offsets[j].store(0.0f, std::memory_order_relaxed);
            steady |= 1u << j;
            continue;
        }
        GainInputs gin{};
        gin.gain = std::bit_cast<std::uint32_t>(gain);
        gin.range = std::bit_cast<std::uint32_t>(p.dyn.plain());
        gin.split = p.split.index();
        ControlGain cg;
        if (std::fabs(std::bit_cast<float>(gin.range)) > DYNAMIC_RANGE_MIN_DB ||
            gin.split == SPLIT_TRANSIENT || gin.split == SPLIT_SUSTAIN) {
            // The logarithm is worth keeping: the envelopes wait while a band is soloed.
            gin.thresh = std::bit_cast<std::uint32_t>(p.thresh.plain());
            gin.level = std::bit_cast<std::uint32_t>(band.env_level);
            gin.fast = std::bit_cast<std::uint32_t>(band.env_fast);
            gin.slow = std::bit_cast<std::uint32_t>(band.env_slow);
            if (!memory.gain_known[j] || !(gin == memory.gain_inputs[j])) {
                memory.gain_inputs[j] = gin;
                memory.gains[j] = band_control_gain(gin);
                memory.gain_known[j] = true;
            }
            cg = memory.gains[j];
        } else {
            cg = band_control_gain(gin); // reads neither threshold nor envelopes
            steady |= 1u << j;
        }
        std::uint32_t shape = static_cast<std::uint32_t>(p.shape.index());
        if (shape >= SHAPE_COUNT) {
            shape = 0;
        }
        const DesignInputs now{std::bit_cast<std::uint32_t>(freq),
                               std::bit_cast<std::uint32_t>(q),
                               std::bit_cast<std::uint32_t>(cg.target_db),
                               shape,
                               cg.detector_needed,
                               true};
        if (!(now == memory.bands[j])) {
            memory.bands[j] = now;
            if (update_band_coeffs(band, shape, freq, q, cg.target_db, fs, cg.detector_needed)) {
                redesigned |= 1u << j;
            }
        }
        offsets[j].store(cg.target_db - gain, std::memory_order_relaxed);
    }
    memory.steady = steady & may_repeat;
    return redesigned;
}

inline bool same_plans(const BandPlan* a, const BandPlan* b, int count) noexcept {
    for (int i = 0; i < count; ++i) {
        if (a[i].band != b[i].band || a[i].mode != b[i].mode || a[i].cascade != b[i].cascade) {
            return false;
        }
    }
    return true;
}

inline bool rests(const FloatParameter& p) noexcept {
    return p.smoother().steps_left() <= 0;
}

// Bands with a smoother still gliding, one bit each. The glides start only between calls, so a
// band at rest stays at rest for the rest of the call and its smoothers need no more steps.
std::uint32_t moving_bands(const EqParams& params) noexcept {
    std::uint32_t moving = 0;
    for (int j = 0; j < kBandCount; ++j) {
        const BandParams& p = params.bands[j];
        if (!(rests(p.freq) && rests(p.gain) && rests(p.q))) {
            moving |= 1u << j;
        }
    }
    return moving;
}

void drop_band_smoothed(EqParams& params, std::uint32_t n, std::uint32_t& moving) noexcept {
    for (std::uint32_t m = moving; m != 0; m &= m - 1) {
        const int j = std::countr_zero(m);
        BandParams& p = params.bands[j];
        skip_smoothed(p.freq, n);
        skip_smoothed(p.gain, n);
        skip_smoothed(p.q, n);
        if (rests(p.freq) && rests(p.gain) && rests(p.q)) {
            moving &= ~(1u << j);
        }
    }
}

// The discrete parameters are read once per stretch, at its control point; a change between two
// reads cannot be told from one that arrived a few samples later.
int plan_bands(EqPlugin& plugin, const EqParams& params, BandPlan* plans) noexcept {
    int count = 0;
    for (int j = 0; j < kBandCount; ++j) {
        const BandParams& p = params.bands[j];
        if (!p.en.plain()) {
            continue;
        }
        const std::uint32_t shape = static_cast<std::uint32_t>(p.shape.index());
        const std::int32_t split = p.split.index();
        BandPlan& plan = plans[count++];
        plan.band = &plugin.bands[j];
        plan.mode = stereo_mode_of(p.mode.index());
        plan.cascade =
            p.slope.index() == SLOPE_24DB && (shape == SHAPE_LOW_CUT || shape == SHAPE_HIGH_CUT);
        plan.level_on = std::fabs(p.dyn.plain()) > DYNAMIC_RANGE_MIN_DB;
        plan.transient_on = split == SPLIT_TRANSIENT || split == SPLIT_SUSTAIN;
    }
    return count;
}

void run_solo(EqPlugin& plugin, std::uint32_t mode, float* xl, float* xr,
              std::uint32_t len) noexcept {
    // Local copies keep the states in registers: the stores to the buffers could otherwise
    // alias them.
    BiquadSection fl = plugin.solo_filter_l;
    BiquadSection fr = plugin.solo_filter_r;
    if (mode == 2) {
        for (std::uint32_t k = 0; k < len; ++k) {
            const float y = fr.process_sample((xl[k] - xr[k]) * 0.5f);
            xl[k] = y;
            xr[k] = -y; // g x (-y) is exactly -(g x y)
        }
    } else if (mode == 1) {
        for (std::uint32_t k = 0; k < len; ++k) {
            const float y = fl.process_sample((xl[k] + xr[k]) * 0.5f);
            xl[k] = y;
            xr[k] = y;
        }
    } else {
        for (std::uint32_t k = 0; k < len; ++k) {
            const float l = xl[k];
            const float r = xr[k];
            xl[k] = fl.process_sample(l);
            xr[k] = fr.process_sample(r);
        }
    }
    plugin.solo_filter_l = fl;
    plugin.solo_filter_r = fr;
}

// Four lanes of the baseline x86-64 vector unit for the element-wise loops of the meters and the
// output gain: the build's optimisation level leaves such loops scalar. Each lane computes what
// the scalar loop computes for its sample.
using Lanes4 = lanes::vf<4>;

void mids_of(const float* xl, const float* xr, std::uint32_t len, float* m) noexcept {
    std::uint32_t k = 0;
    for (; k + 4 <= len; k += 4) {
        lanes::store(m + k, (lanes::load<4>(xl + k) + lanes::load<4>(xr + k)) * 0.5f);
    }
    for (; k < len; ++k) {
        m[k] = (xl[k] + xr[k]) * 0.5f;
    }
}

void apply_gain(float* xl, float* xr, const float* g, std::uint32_t len) noexcept {
    std::uint32_t k = 0;
    for (; k + 4 <= len; k += 4) {
        const Lanes4 gk = lanes::load<4>(g + k);
        lanes::store(xl + k, gk * lanes::load<4>(xl + k));
        lanes::store(xr + k, gk * lanes::load<4>(xr + k));
    }
    for (; k < len; ++k) {
        xl[k] = g[k] * xl[k];
        xr[k] = g[k] * xr[k];
    }
}

// Peaks of one channel: four lane peaks, reduced once at the end of the call. A sample that is
// not a number compares false and leaves its peak; all magnitudes are +0 or above, so the
// maximum is one value whatever order the lanes take the samples in.
struct Peak {
    Lanes4 lanes = {};
    float rest = 0.0f;

    void take(const float* x, std::uint32_t len) noexcept {
        std::uint32_t k = 0;
        for (; k + 4 <= len; k += 4) {
            const Lanes4 a = lanes::magnitude<4>(lanes::load<4>(x + k));
            lanes = a > lanes ? a : lanes;
        }
        for (; k < len; ++k) {
            const float a = std::fabs(x[k]);
            rest = a > rest ? a : rest;
        }
    }
    float value() const noexcept {
        float p = rest;
        for (int lane = 0; lane < 4; ++lane) {
            p = lanes[lane] > p ? lanes[lane] : p;
        }
        return p;
    }
};

} // namespace

ProcessStatus process_block(EqPlugin& plugin, float* const* channels, std::uint32_t channel_count,
                            std::uint32_t frames) noexcept {
    EqParams& params = *plugin.params;
    const float fs = std::fmax(plugin.host_sample_rate->load(std::memory_order_relaxed), 8000.0f);
    const bool bypass = params.bypass.plain();
    const EnvelopeCoeffs env = envelope_coeffs(fs);
    int solo = -1;
    for (int j = 0; j < kBandCount; ++j) {
        if (params.bands[j].en.plain() && params.bands[j].solo.plain()) {
            solo = j;
            break;
        }
    }
    // A missing channel pointer counts as a missing channel.
    float* const left = channels != nullptr && channel_count > 0 ? channels[0] : nullptr;
    float* const right = left != nullptr && channel_count > 1 ? channels[1] : nullptr;
    const auto at = [](const float* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const std::uintptr_t bytes = std::uintptr_t{frames} * sizeof(float);
    const bool in_place =
        right != nullptr && (at(right) >= at(left) + bytes || at(left) >= at(right) + bytes);

    Peak pk_l;
    Peak pk_r;
    float last_db = 0.0f;
    float last_g = db_to_gain(0.0f);
    FloatParameter& out_gain = params.out_gain;
    // A packed chain kept across stretches while nothing is redesigned and no ramp runs;
    // only the sections' states are stale meanwhile, and they are written back before anything
    // else reads them.
    ChainWave wave;
    bool wave_live = false;
    BandPlan wave_plans[kBandCount];
    int wave_count = 0;
    // Outside the loop: plan_bands sets every field it hands out, and clearing the array at
    // every stretch shows in the cost of a chain of few bands.
    BandPlan plans[kBandCount];
    int plan_count = 0;
    std::uint32_t plan_changes = 0;
    bool plans_known = false;
    ControlMemory memory;
    std::uint32_t moving = moving_bands(params);
    // Stretches whose control points, detectors and input meters have run while their chain
    // waits, so one wave runs them in a row with no fill and drain between. The chain's output
    // feeds nothing of a later control point, so only the order of the output meters matters:
    // pending samples are finished before any later sample is.
    constexpr std::uint32_t PENDING_STRETCHES = 16;
    static_assert(PENDING_STRETCHES <= MAX_WAVE_DESIGNS,
                  "a pending run takes at most one design per stretch after its first");
    float pend_g[PENDING_STRETCHES * CONTROL_INTERVAL];
    bool pend_gain[PENDING_STRETCHES];
    std::uint32_t pend_start = 0;
    std::uint32_t pend_count = 0;
    std::uint32_t pend_len = 0;
    const auto finish = [&](float* xl, float* xr, std::uint32_t len, const float* g, bool gain_on) {
        // 1 x y is y to the bit, so unity gain costs nothing.
        if (gain_on) {
            apply_gain(xl, xr, g, len);
        }
    };
    const auto peaks = [&](const float* xl, const float* xr, std::uint32_t len) {
        pk_l.take(xl, len);
        pk_r.take(xr, len);
    };
    const auto meter_out = [&](const float* xl, const float* xr, std::uint32_t len) {
        SampleRing& post = *plugin.post_ring;
        for (std::uint32_t at = 0; at < len; at += CONTROL_INTERVAL) {
            const std::uint32_t n = std::min(CONTROL_INTERVAL, len - at);
            float m[CONTROL_INTERVAL];
            mids_of(xl + at, xr + at, n, m);
            post.push(m, n);
        }
        peaks(xl, xr, len);
    };
    // Output equal to the input: bypassed audio passes bit for bit, and without bands 1 x y is y.
    const auto meter_unchanged = [&](const float* xl, const float* xr, std::uint32_t len) {
        float m[CONTROL_INTERVAL];
        mids_of(xl, xr, len, m);
        plugin.pre_ring->push(m, len);
        plugin.post_ring->push(m, len);
        peaks(xl, xr, len);
    };
    const auto flush_pending = [&] {
        if (pend_len == 0) {
            return;
        }
        float* const xl = left + pend_start;
        float* const xr = right + pend_start;
        run_chain_wave(wave, xl, xr, pend_len);
        for (std::uint32_t i = 0; i < pend_count; ++i) {
            const std::uint32_t at = i * CONTROL_INTERVAL;
            finish(xl + at, xr + at, std::min(CONTROL_INTERVAL, pend_len - at), pend_g + at,
                   pend_gain[i]);
        }
        meter_out(xl, xr, pend_len);
        pend_len = 0;
        pend_count = 0;
    };

    for (std::uint32_t start = 0; start < frames; start += CONTROL_INTERVAL) {
        const std::uint32_t len = std::min(CONTROL_INTERVAL, frames - start);
        // Per-sample output gain; the power runs only when the smoothed value moved, and a
        // resting smoother gives its target for the whole stretch.
        float g[CONTROL_INTERVAL];
        bool out_gain_moving = true;
        for (std::uint32_t k = 0; k < len; ++k) {
            const bool resting = out_gain.smoother().steps_left() <= 0;
            const float db = out_gain.next_smoothed();
            if (!(db == last_db)) {
                last_db = db;
                last_g = db_to_gain(db);
            }
            if (resting) {
                out_gain_moving = k > 0;
                if (out_gain_moving) {
                    std::fill(g + k, g + len, last_g);
                }
                break;
            }
            g[k] = last_g;
        }
        // Unity gain costs nothing: 1 x y is y to the bit.
        const bool gain_on = out_gain_moving || last_g != 1.0f;
        if (gain_on && !out_gain_moving) {
            std::fill(g, g + len, last_g);
        }
        std::uint32_t redesigned = 0;
        if (bypass) {
            drop_band_smoothed(params, len, moving);
        } else {
            redesigned = run_control_point(plugin, params, fs, solo, moving, memory);
            drop_band_smoothed(params, len - 1, moving);
        }
        if (left == nullptr) {
            continue;
        }

        // With nothing to hear but the input itself (bypass, or no band and unity gain), the
        // buffers stay as they are and the output mid is the input mid: one pass meters both.
        int count = 0;
        if (!bypass && solo < 0) {
            // The plans are read from parameters only: while none changed they stand.
            const std::uint32_t changes = Parameter::changes();
            if (!plans_known || changes != plan_changes) {
                plan_count = plan_bands(plugin, params, plans);
                plan_changes = changes;
                plans_known = true;
            }
            count = plan_count;
        }
        if (bypass || (solo < 0 && count == 0 && !gain_on)) {
            if (wave_live) {
                flush_pending();
                store_chain_wave_states(wave);
                wave_live = false;
            }
            meter_unchanged(left + start, right != nullptr ? right + start : left + start, len);
            continue;
        }

        // Two separate channels are worked on in place; one channel, or two that share memory,
        // through a copy, so each output sample is made from its own input pair.
        float copy_l[CONTROL_INTERVAL];
        float copy_r[CONTROL_INTERVAL];
        float* xl = left + start;
        float* xr = right != nullptr ? right + start : nullptr;
        if (!in_place) {
            std::copy_n(xl, len, copy_l);
            std::copy_n(xr != nullptr ? xr : xl, len, copy_r);
            xl = copy_l;
            xr = copy_r;
        }
        float mid[CONTROL_INTERVAL];
        mids_of(xl, xr, len, mid);
        plugin.pre_ring->push(mid, len);

        if (solo >= 0) {
            run_solo(plugin, stereo_mode_of(params.bands[solo].mode.index()), xl, xr, len);
        } else {
            run_detectors(plans, count, env, mid, len);
            if (wave_live && !(count == wave_count && same_plans(plans, wave_plans, count))) {
                flush_pending();
                store_chain_wave_states(wave);
                wave_live = false;
            }
            if (count > 0) {
                if (!wave_live) {
                    // The lanes stay laid out for the same bands in the same modes.
                    if (wave_count > 0 && count == wave_count &&
                        same_plans(plans, wave_plans, count)) {
                        reload_chain_wave(wave);
                    } else {
                        pack_chain_wave(wave, plans, count);
                        std::copy_n(plans, count, wave_plans);
                        wave_count = count;
                    }
                } else {
                    if (in_place && pend_count == PENDING_STRETCHES) {
                        flush_pending();
                    }
                    if (redesigned != 0) {
                        // The pending samples keep the designs they were due; each stage
                        // takes the new ones when it reaches this stretch.
                        redesign_chain_wave(wave, plugin.bands.data(), redesigned, pend_len);
                    }
                }
                if (in_place) {
                    if (pend_count == 0) {
                        pend_start = start;
                    }
                    if (gain_on) {
                        std::copy_n(g, len, pend_g + pend_len);
                    }
                    pend_gain[pend_count++] = gain_on;
                    pend_len += len;
                    // The next control point's designs start from where these ramps end.
                    advance_chain_wave_ramps(wave, len);
                    wave_live = true;
                    continue;
                }
                // A ramp moves the packed coefficients, which the next design reads.
                flush_pending(); // nothing waits when the channels are copied
                wave_live = !run_chain_wave(wave, xl, xr, len);
                if (!wave_live) {
                    store_chain_wave(wave);
                }
            }
        }
        finish(xl, xr, len, g, gain_on);

        if (!in_place) {
            std::copy_n(xl, len, left + start);
            if (right != nullptr) {
                std::copy_n(xr, len, right + start);
            }
        }
        meter_out(xl, xr, len);
    }

    flush_pending();
    if (wave_live) {
        store_chain_wave_states(wave);
    }
    FloatCell& peak_l = *plugin.peak_l;
    FloatCell& peak_r = *plugin.peak_r;
    peak_l.store(std::fmax(pk_l.value(), 0.85f * peak_l.load(std::memory_order_relaxed)),
                 std::memory_order_relaxed);
    peak_r.store(std::fmax(pk_r.value(), 0.85f * peak_r.load(std::memory_order_relaxed)),
                 std::memory_order_relaxed);
    return ProcessStatus::normal;
}

} // namespace pv
