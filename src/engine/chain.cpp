/*
 * Runs bands of biquad sections over a stretch of stereo samples in place, and lets detectors
 * follow a separate mid signal. When each plan has mode 0, run_band_chain packs the sections into
 * a StereoWave, a pipeline in which neighbouring stages work on neighbouring samples within one
 * vector. Otherwise it goes band by band, with left and right as two lanes or a single section on
 * mid or side. run_detectors handles up to four bands per vector. These vector paths work on
 * copies of the band state, so pack, run and store must follow in that order, with nothing else
 * touching the bands in between.
 */
#include "src/engine/chain.h"

#include <cstring>
#include <type_traits>

namespace pv {

namespace {

// GCC vector extensions: plain IEEE lane arithmetic, no contraction without FMA hardware in the
// target, so each lane computes exactly what the scalar code computes.
typedef float v2 __attribute__((vector_size(8)));
// Integer twins of the float vectors. Comparing float vectors gives -1 (all bits set) or 0 per
// lane, which serves directly as a bit mask.
typedef std::int32_t v2i __attribute__((vector_size(8)));
typedef float v4 __attribute__((vector_size(16)));
typedef std::int32_t v4i __attribute__((vector_size(16)));

inline v4 splat(float x) noexcept {
    return v4{x, x, x, x};
}

// Two sections side by side, lane 0 and lane 1, both at the same point of a ramp.
struct LanePair {
    v2 b0, b1, b2, a1, a2;
    // What each ramp step adds to b0, b1, b2, a1 and a2, in that order: d3 belongs to a1 and d4 to
    // a2.
    v2 d0, d1, d2, d3, d4;
    v2 s1, s2;
    // One counter serves both lanes, so only sections with equal ramp_left may share a pair.
    std::uint32_t ramp_left;
};

// Takes the ramp position from x alone; make_stage checks with same_ramp beforehand that y stands
// at the same point.
inline LanePair pack(const BiquadSection& x, const BiquadSection& y) noexcept {
    LanePair p;
    p.b0 = v2{x.coeffs.b0, y.coeffs.b0};
    p.b1 = v2{x.coeffs.b1, y.coeffs.b1};
    p.b2 = v2{x.coeffs.b2, y.coeffs.b2};
    p.a1 = v2{x.coeffs.a1, y.coeffs.a1};
    p.a2 = v2{x.coeffs.a2, y.coeffs.a2};
    p.d0 = v2{x.coeff_step.b0, y.coeff_step.b0};
    p.d1 = v2{x.coeff_step.b1, y.coeff_step.b1};
    p.d2 = v2{x.coeff_step.b2, y.coeff_step.b2};
    p.d3 = v2{x.coeff_step.a1, y.coeff_step.a1};
    p.d4 = v2{x.coeff_step.a2, y.coeff_step.a2};
    p.s1 = v2{x.s1, y.s1};
    p.s2 = v2{x.s2, y.s2};
    p.ramp_left = x.ramp_left;
    return p;
}

// Writes back what run_pair can change. The coefficient steps stay constant during a run and are
// left alone, and the counter only falls from the value pack read, so narrowing it loses nothing.
inline void unpack(const LanePair& p, BiquadSection& x, BiquadSection& y) noexcept {
    x.coeffs = {p.b0[0], p.b1[0], p.b2[0], p.a1[0], p.a2[0]};
    y.coeffs = {p.b0[1], p.b1[1], p.b2[1], p.a1[1], p.a2[1]};
    x.s1 = p.s1[0];
    y.s1 = p.s1[1];
    x.s2 = p.s2[0];
    y.s2 = p.s2[1];
    x.ramp_left = static_cast<std::uint16_t>(p.ramp_left);
    y.ramp_left = static_cast<std::uint16_t>(p.ramp_left);
}

// |s| < 1e-24 becomes 0; NaN compares false and stays.
template <typename V, typename VI>
inline V flush(V s) noexcept {
    // Clearing the sign bit gives |s| without a branch.
    const V magnitude = (V)((VI)s & 0x7fffffff);
    // The comparison yields all ones in small lanes; inverted, that mask wipes every bit, sign
    // included, so -1e-25 becomes +0. Other lanes keep their exact bits.
    return (V)((VI)s & ~(VI)(magnitude < STATE_FLUSH_BELOW));
}

inline v2 run_pair(LanePair& p, v2 x) noexcept {
    // The coefficients move before the sample is filtered, so with ramp_left at 1 this sample
    // already uses the final values and the next one no longer steps.
    if (p.ramp_left > 0) {
        p.b0 += p.d0;
        p.b1 += p.d1;
        p.b2 += p.d2;
        p.a1 += p.d3;
        p.a2 += p.d4;
        --p.ramp_left;
    }
    const v2 y = p.b0 * x + p.s1;
    // s1 must be renewed before s2, because it needs the s2 left by the previous sample.
    p.s1 = flush<v2, v2i>(p.b1 * x - p.a1 * y + p.s2);
    p.s2 = flush<v2, v2i>(p.b2 * x - p.a2 * y);
    return y;
}

enum class StageKind : std::uint8_t { stereo, stereo_cascade, mid, side, other };

// One band for one stretch: its stereo sections packed into lanes, or the band itself for the
// modes that run one section.
struct Stage {
    StageKind kind;
    // Kept apart from kind because the mid, side and other kinds do not tell whether a second
    // section follows.
    bool cascade;
    BandDsp* band;
    // Both pairs are filled only for the two stereo kinds, and second only with a cascade; for the
    // rest they hold nothing usable.
    LanePair first;  // section_a | section_b
    LanePair second; // section_a2 | section_b2
};

inline bool same_ramp(const BiquadSection& x, const BiquadSection& y) noexcept {
    return x.ramp_left == y.ramp_left;
}

// Mode 1 will run section_a and section_a2 on mid, mode 2 section_b and section_b2 on side. Any
// other mode counts as left/right. Running one half alone lets the ramps of the two halves drift
// apart, hence the comparison before packing.
void make_stage(const BandPlan& plan, Stage& st) noexcept {
    BandDsp& b = *plan.band;
    st.band = &b;
    st.cascade = plan.cascade;
    if (plan.mode == 1) {
        st.kind = StageKind::mid;
    } else if (plan.mode == 2) {
        st.kind = StageKind::side;
    } else if (!same_ramp(b.section_a, b.section_b) ||
               (plan.cascade && !same_ramp(b.section_a2, b.section_b2))) {
        // The two channels stand at different points of a ramp (after Mid or Side use): run
        // them one by one.
        st.kind = StageKind::other;
    } else {
        st.kind = plan.cascade ? StageKind::stereo_cascade : StageKind::stereo;
        st.first = pack(b.section_a, b.section_b);
        if (plan.cascade) {
            st.second = pack(b.section_a2, b.section_b2);
        }
    }
}

// Only the stereo kinds hold copies to return. The other kinds have already updated the band
// itself, and unpacking their unfilled pairs would destroy that state.
void store_stage(const Stage& st) noexcept {
    BandDsp& b = *st.band;
    if (st.kind == StageKind::stereo || st.kind == StageKind::stereo_cascade) {
        unpack(st.first, b.section_a, b.section_b);
        if (st.kind == StageKind::stereo_cascade) {
            unpack(st.second, b.section_a2, b.section_b2);
        }
    }
}

inline float run_chain(BiquadSection& first, BiquadSection& second, float x,
                       bool cascade) noexcept {
    const float y = first.process_sample(x);
    return cascade ? second.process_sample(y) : y;
}

// Up to four detectors side by side; unused lanes run on zeros and are never stored.
struct DetectorLanes {
    // Gathered lane by lane as plain floats, then loaded whole into vectors.
    alignas(16) float b0[4], b1[4], b2[4], a1[4], a2[4], s1[4], s2[4];
    alignas(16) float level[4], fast[4], slow[4];
    // Masks for select: -1 keeps a lane's new envelope value, 0 holds the old one.
    alignas(16) std::int32_t level_on[4], transient_on[4];
    BandDsp* band[4];
    int count;
};

// memcpy reads the array as a vector without breaking aliasing rules.
inline v4 load4(const float* p) noexcept {
    v4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline v4i load4(const std::int32_t* p) noexcept {
    v4i v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// Takes one to four plans. Neither the ramp counter nor the coefficient steps are copied, so each
// detector must have finished ramping, which run_detectors checks.
void pack_detectors(const BandPlan* const* plans, int count, DetectorLanes& d) noexcept {
    // Clears what an earlier group left behind, so lanes from count upward have zero coefficients
    // and zero state.
    d = DetectorLanes{};
    d.count = count;
    for (int i = 0; i < count; ++i) {
        BandDsp& b = *plans[i]->band;
        const BiquadSection& s = b.detector;
        d.band[i] = &b;
        d.b0[i] = s.coeffs.b0;
        d.b1[i] = s.coeffs.b1;
        d.b2[i] = s.coeffs.b2;
        d.a1[i] = s.coeffs.a1;
        d.a2[i] = s.coeffs.a2;
        d.s1[i] = s.s1;
        d.s2[i] = s.s2;
        d.level[i] = b.env_level;
        d.fast[i] = b.env_fast;
        d.slow[i] = b.env_slow;
        d.level_on[i] = plans[i]->level_on ? -1 : 0;
        d.transient_on[i] = plans[i]->transient_on ? -1 : 0;
    }
}

// Coefficients are not returned because the run never changes them.
void unpack_detectors(const DetectorLanes& d) noexcept {
    for (int i = 0; i < d.count; ++i) {
        BandDsp& b = *d.band[i];
        b.detector.s1 = d.s1[i];
        b.detector.s2 = d.s2[i];
        b.env_level = d.level[i];
        b.env_fast = d.fast[i];
        b.env_slow = d.slow[i];
    }
}

// Picks bit by bit, so each mask lane must be all ones or all zeros.
inline v4 select(v4i mask, v4 yes, v4 no) noexcept {
    return (v4)(((v4i)yes & mask) | ((v4i)no & ~mask));
}

// The one-pole follower with its floor; equal to r takes the release coefficient.
inline v4 follow(v4 env, v4 r, v4 attack, v4 release) noexcept {
    // A rising input uses the attack coefficient, a falling or equal one the release coefficient.
    const v4 c = select(env < r, attack, release);
    // A coefficient nearer 1 follows more slowly: with c = 0.9, env = 0 and r = 1 the result is
    // 0.1.
    const v4 next = (1.0f - c) * r + c * env;
    return select(next < ENVELOPE_FLOOR, v4{0, 0, 0, 0}, next);
}

// One group of detectors over the stretch, its state held in registers.
void run_detector_group(DetectorLanes& d, const float* mid, std::uint32_t len,
                        const EnvelopeCoeffs& env) noexcept {
    const v4 b0 = load4(d.b0), b1 = load4(d.b1), b2 = load4(d.b2);
    const v4 a1 = load4(d.a1), a2 = load4(d.a2);
    const v4i level_on = load4(d.level_on), transient_on = load4(d.transient_on);
    const v4 la = splat(env.level_attack), lr = splat(env.level_release);
    const v4 fa = splat(env.fast_attack), fr = splat(env.fast_release);
    const v4 sa = splat(env.slow_attack), sr = splat(env.slow_release);
    v4 s1 = load4(d.s1), s2 = load4(d.s2);
    v4 level = load4(d.level), fast = load4(d.fast), slow = load4(d.slow);
    for (std::uint32_t k = 0; k < len; ++k) {
        // All lanes hear the same mid sample; they differ only in coefficients, state and masks.
        const v4 x = splat(mid[k]);
        const v4 y = b0 * x + s1;
        s1 = flush<v4, v4i>(b1 * x - a1 * y + s2);
        s2 = flush<v4, v4i>(b2 * x - a2 * y);
        const v4 r = (v4)((v4i)y & 0x7fffffff);
        // The filter state above advances in each lane, but an envelope whose mask is 0 keeps its
        // stored value.
        level = select(level_on, follow(level, r, la, lr), level);
        const v4 f = follow(fast, r, fa, fr);
        const v4 sl = follow(slow, r, sa, sr);
        fast = select(transient_on, f, fast);
        slow = select(transient_on, sl, slow);
    }
    store4(d.s1, s1);
    store4(d.s2, s2);
    store4(d.level, level);
    store4(d.fast, fast);
    store4(d.slow, slow);
}

// Appends one stage (a left and a right section) to the wave, lane by lane.
void add_wave_stage(StereoWave& w, BiquadSection& l, BiquadSection& r) noexcept {
    // Stages must be added in processing order, since each one feeds the next. Together they may
    // fill at most MAX_WAVE_GROUPS groups of two.
    const int j = w.stages++;
    const int g = j / 2;
    // An even stage takes lanes 0 and 1, an odd one lanes 2 and 3, left before right. Stage 5 thus
    // lands in group 2, lanes 2 and 3.
    const int lane = (j % 2) * 2;
    // The store functions write through these pointers, so the bands must outlive the wave.
    w.section[j][0] = &l;
    w.section[j][1] = &r;
    const BiquadSection* both[2] = {&l, &r};
    for (int ch = 0; ch < 2; ++ch) {
        const BiquadSection& x = *both[ch];
        // This order is a contract: run_wave_steps loads rows 0 to 9 by position, and
        // store_stereo_wave reads rows 0 to 4 back the same way.
        const float v[10] = {x.coeffs.b0,     x.coeffs.b1,     x.coeffs.b2,     x.coeffs.a1,
                             x.coeffs.a2,     x.coeff_step.b0, x.coeff_step.b1, x.coeff_step.b2,
                             x.coeff_step.a1, x.coeff_step.a2};
        for (int k = 0; k < 10; ++k) {
            w.c[g][k][lane + ch] = v[k];
        }
        w.s1[g][lane + ch] = x.s1;
        w.s2[g][lane + ch] = x.s2;
        // Each lane has its own counter, so left and right may stand at different points of a ramp
        // here, unlike in a LanePair.
        w.ramp[g][lane + ch] = x.ramp_left;
    }
}

} // namespace

// Returns the filter states only. That is enough when the wave was packed with ramping false,
// because its coefficients and counters then never move.
void store_stereo_wave_states(const StereoWave& w) noexcept {
    for (int j = 0; j < w.stages; ++j) {
        const int g = j / 2;
        const int lane = (j % 2) * 2;
        for (int ch = 0; ch < 2; ++ch) {
            BiquadSection& x = *w.section[j][ch];
            x.s1 = w.s1[g][lane + ch];
            x.s2 = w.s2[g][lane + ch];
        }
    }
}

// Returns everything a ramping run can change. The wave itself stays intact, so it can run over
// several stretches between packing and storing.
void store_stereo_wave(const StereoWave& w) noexcept {
    for (int j = 0; j < w.stages; ++j) {
        const int g = j / 2;
        const int lane = (j % 2) * 2;
        for (int ch = 0; ch < 2; ++ch) {
            BiquadSection& x = *w.section[j][ch];
            x.coeffs = {w.c[g][0][lane + ch], w.c[g][1][lane + ch], w.c[g][2][lane + ch],
                        w.c[g][3][lane + ch], w.c[g][4][lane + ch]};
            x.s1 = w.s1[g][lane + ch];
            x.s2 = w.s2[g][lane + ch];
            x.ramp_left = static_cast<std::uint16_t>(w.ramp[g][lane + ch]);
        }
    }
}

namespace {

inline v4 vselect(v4i mask, v4 yes, v4 no) noexcept {
    return (v4)(((v4i)yes & mask) | ((v4i)no & ~mask));
}

// Two consecutive stages: lanes 0 and 1 are left and right of the even stage, lanes 2 and 3 those
// of the odd one.
struct WaveGroup {
    v4 b0, b1, b2, a1, a2;
    v4 d0, d1, d2, d3, d4;
    v4 s1, s2;
    v4i ramp;
};

// One step of one group. `active` marks lanes whose stage has a sample at this step; the others
// keep their state and ramp untouched.
template <bool MASKED, bool RAMPING>
inline v4 wave_step(WaveGroup& q, v4 x, v4i active) noexcept {
    if constexpr (RAMPING) {
        v4i on = q.ramp > 0;
        if constexpr (MASKED) {
            // A stage waiting for its first sample, or past its last, must not use up ramp steps,
            // or its coefficients would run ahead of its samples.
            on &= active;
        }
        q.b0 = vselect(on, q.b0 + q.d0, q.b0);
        q.b1 = vselect(on, q.b1 + q.d1, q.b1);
        q.b2 = vselect(on, q.b2 + q.d2, q.b2);
        q.a1 = vselect(on, q.a1 + q.d3, q.a1);
        q.a2 = vselect(on, q.a2 + q.d4, q.a2);
        q.ramp += on; // on is -1 where the ramp steps
    }
    // Lanes without a sample still produce an output, but it does no harm: the next stage receives
    // it one step later, for the same sample index, and is masked as well.
    const v4 y = q.b0 * x + q.s1;
    const v4 s1 = flush<v4, v4i>(q.b1 * x - q.a1 * y + q.s2);
    const v4 s2 = flush<v4, v4i>(q.b2 * x - q.a2 * y);
    if constexpr (MASKED) {
        q.s1 = vselect(active, s1, q.s1);
        q.s2 = vselect(active, s2, q.s2);
    } else {
        q.s1 = s1;
        q.s2 = s2;
    }
    return y;
}

// GROUPS is fixed at compile time so the groups unroll and their state stays in registers.
template <bool RAMPING, int GROUPS>
void run_wave_steps(StereoWave& w, float* xl, float* xr, std::uint32_t len) noexcept {
    // At step t, stage j handles sample t - j, so the stages of a group work at once although each
    // depends on the one before. States, coefficients and counters are loaded into locals here and
    // returned to w at the end, ready for the next stretch.
    const int stages = w.stages;
    constexpr int groups = GROUPS;
    WaveGroup q[MAX_WAVE_GROUPS];
    v4 y[MAX_WAVE_GROUPS];
    v4i lane_stage[MAX_WAVE_GROUPS];
    for (int g = 0; g < groups; ++g) {
        v4* const fields[10] = {&q[g].b0, &q[g].b1, &q[g].b2, &q[g].a1, &q[g].a2,
                                &q[g].d0, &q[g].d1, &q[g].d2, &q[g].d3, &q[g].d4};
        for (int k = 0; k < 10; ++k) {
            std::memcpy(fields[k], w.c[g][k], sizeof(v4));
        }
        std::memcpy(&q[g].s1, w.s1[g], sizeof(v4));
        std::memcpy(&q[g].s2, w.s2[g], sizeof(v4));
        std::memcpy(&q[g].ramp, w.ramp[g], sizeof(v4i));
        y[g] = v4{0, 0, 0, 0};
        // The stage number of each lane, used to find which sample it holds. Group 1 has 2, 2, 3,
        // 3.
        lane_stage[g] = v4i{2 * g, 2 * g, 2 * g + 1, 2 * g + 1};
    }
    const int last = stages - 1;
    // Where the last stage's output appears: with five stages, last is 4, giving group 2, lane 0.
    const int out_group = last / 2;
    const int out_lane = (last % 2) * 2;
    const std::int32_t n = static_cast<std::int32_t>(len);
    // The last stage trails the first by `last` steps. Three stages and four samples take six
    // steps: sample 0 comes out at step 2, sample 3 at step 5.
    const std::int32_t steps = n + last;

    // The second argument carries its value in its type, so masked and unmasked steps compile to
    // separate code without a test per sample.
    auto step = [&](std::int32_t t, auto masked) __attribute__((always_inline)) {
        constexpr bool MASKED = decltype(masked)::value;
        // Past the end of the stretch zeros go in; the first stage is masked by then, so they
        // never reach its state.
        const float in_l = t < n ? xl[t] : 0.0f;
        const float in_r = t < n ? xr[t] : 0.0f;
        // Inputs of this step are the outputs of the stage before at the step before.
        v4 x[MAX_WAVE_GROUPS];
        // Indices 0 and 1 pick the new input pair, 4 and 5 pick lanes 0 and 1 of y[0], so stage 1
        // receives what stage 0 produced one step earlier.
        x[0] = __builtin_shufflevector(v4{in_l, in_r, 0.0f, 0.0f}, y[0], 0, 1, 4, 5);
#pragma GCC unroll 8
        // Every input is gathered before any y is overwritten. Merged with the loop below, a group
        // would read its predecessor's output from this step, one sample too early.
        for (int g = 1; g < groups; ++g) {
            // The even stage takes lanes 2 and 3 of the previous group, the odd stage lanes 0 and
            // 1 of its own.
            x[g] = __builtin_shufflevector(y[g - 1], y[g], 2, 3, 4, 5);
        }
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            v4i active{};
            if constexpr (MASKED) {
                const v4i sample = t - lane_stage[g];
                active = (sample >= 0) & (sample < n);
            }
            y[g] = wave_step<MASKED, RAMPING>(q[g], x[g], active);
        }
        // The write index never passes the read index t, so working in place overwrites only
        // samples already read.
        const std::int32_t out = t - last;
        if (out >= 0) {
            xl[out] = y[out_group][out_lane];
            xr[out] = y[out_group][out_lane + 1];
        }
    };
    // Fill and drain mask the stages without a sample; in between every stage has one.
    const std::int32_t full_from = last;
    const std::int32_t full_to = n; // steps [last, n) have all stages busy
    std::int32_t t = 0;
    // With three stages and four samples, steps 0 and 1 run here, 2 and 3 unmasked, 4 and 5 in the
    // last loop. When there are no more samples than `last`, no step has all stages busy and this
    // loop does the whole run.
    for (; t < steps && (t < full_from || t >= full_to); ++t) {
        step(t, std::true_type{});
    }
    for (; t < full_to; ++t) {
        step(t, std::false_type{});
    }
    for (; t < steps; ++t) {
        step(t, std::true_type{});
    }

    for (int g = 0; g < groups; ++g) {
        // The five step vectors are not written back, since the run only reads them.
        v4* const fields[5] = {&q[g].b0, &q[g].b1, &q[g].b2, &q[g].a1, &q[g].a2};
        for (int k = 0; k < 5; ++k) {
            std::memcpy(w.c[g][k], fields[k], sizeof(v4));
        }
        std::memcpy(w.s1[g], &q[g].s1, sizeof(v4));
        std::memcpy(w.s2[g], &q[g].s2, sizeof(v4));
        std::memcpy(w.ramp[g], &q[g].ramp, sizeof(v4i));
    }
}

template <bool RAMPING>
void run_wave_by_groups(StereoWave& w, float* xl, float* xr, std::uint32_t len) noexcept {
    // Rounds up, so five stages need three groups. At least one stage is required:
    // stereo_wave_fits refuses an empty list and run_band_chain returns early on one.
    switch ((w.stages + 1) / 2) {
    case 1:
        return run_wave_steps<RAMPING, 1>(w, xl, xr, len);
    case 2:
        return run_wave_steps<RAMPING, 2>(w, xl, xr, len);
    case 3:
        return run_wave_steps<RAMPING, 3>(w, xl, xr, len);
    case 4:
        return run_wave_steps<RAMPING, 4>(w, xl, xr, len);
    case 5:
        return run_wave_steps<RAMPING, 5>(w, xl, xr, len);
    case 6:
        return run_wave_steps<RAMPING, 6>(w, xl, xr, len);
    case 7:
        return run_wave_steps<RAMPING, 7>(w, xl, xr, len);
    // Takes 15 or 16 stages, the latter being eight bands with a cascade each.
    default:
        return run_wave_steps<RAMPING, 8>(w, xl, xr, len);
    }
}

} // namespace

// Unequal ramps are no obstacle, because the wave counts them per lane; only the mode decides.
bool stereo_wave_fits(const BandPlan* plans, int count) noexcept {
    for (int i = 0; i < count; ++i) {
        if (plans[i].mode != 0) {
            return false;
        }
    }
    return count > 0;
}

// Prepares a wave from plans that are all left/right, in chain order. A cascaded band takes two
// neighbouring stages, so three bands with one cascade make four stages in two groups.
void pack_stereo_wave(StereoWave& w, const BandPlan* plans, int count) noexcept {
    int stages = 0;
    for (int i = 0; i < count; ++i) {
        stages += plans[i].cascade ? 2 : 1;
    }
    // The unused half of an odd last group runs on zeros.
    const int groups = (stages + 1) / 2;
    // Only the groups in use are cleared, which is why the stages are counted first.
    std::memset(static_cast<void*>(w.c), 0, sizeof w.c[0] * groups);
    std::memset(static_cast<void*>(w.s1), 0, sizeof w.s1[0] * groups);
    std::memset(static_cast<void*>(w.s2), 0, sizeof w.s2[0] * groups);
    std::memset(static_cast<void*>(w.ramp), 0, sizeof w.ramp[0] * groups);
    w.stages = 0;
    // One flag for the whole wave: a single ramping section sends all stages through the ramping
    // code, where lanes with a counter of 0 keep their coefficients.
    w.ramping = false;
    for (int i = 0; i < count; ++i) {
        BandDsp& b = *plans[i].band;
        add_wave_stage(w, b.section_a, b.section_b);
        w.ramping = w.ramping || b.section_a.ramp_left > 0 || b.section_b.ramp_left > 0;
        if (plans[i].cascade) {
            add_wave_stage(w, b.section_a2, b.section_b2);
            w.ramping = w.ramping || b.section_a2.ramp_left > 0 || b.section_b2.ramp_left > 0;
        }
    }
}

// The flag dates from packing and is not cleared when the ramps run out. A true result means
// coefficients and counters may have moved, so store_stereo_wave is needed; after false,
// store_stereo_wave_states suffices.
bool run_stereo_wave(StereoWave& w, float* xl, float* xr, std::uint32_t len) noexcept {
    if (w.ramping) {
        run_wave_by_groups<true>(w, xl, xr, len);
    } else {
        run_wave_by_groups<false>(w, xl, xr, len);
    }
    return w.ramping;
}

// Filters xl and xr in place, bands in plan order, and leaves them untouched when count is 0.
// Count may be at most 8, the size of the stage array.
void run_band_chain(const BandPlan* plans, int count, float* xl, float* xr,
                    std::uint32_t len) noexcept {
    if (count == 0) {
        return;
    }
    bool all_stereo = true;
    for (int i = 0; i < count; ++i) {
        all_stereo = all_stereo && plans[i].mode == 0;
    }
    if (all_stereo) {
        StereoWave w;
        pack_stereo_wave(w, plans, count);
        run_stereo_wave(w, xl, xr, len);
        store_stereo_wave(w);
        return;
    }
    Stage stages[8];
    // All bands are copied before any runs, so a band may appear only once: a second copy would
    // start from old state and overwrite the first one's result.
    for (int i = 0; i < count; ++i) {
        make_stage(plans[i], stages[i]);
    }
    // Stage by stage over the whole stretch: each section meets the same samples in the same
    // order as sample by sample, and its state stays in registers (a local copy, which the
    // sample buffers cannot alias).
    for (int i = 0; i < count; ++i) {
        Stage& st = stages[i];
        switch (st.kind) {
        case StageKind::stereo: {
            // Samples pass through this copy, which returns to the stage after the loop and to the
            // band only in store_stage.
            LanePair p = st.first;
            for (std::uint32_t k = 0; k < len; ++k) {
                const v2 y = run_pair(p, v2{xl[k], xr[k]});
                xl[k] = y[0];
                xr[k] = y[1];
            }
            st.first = p;
            break;
        }
        case StageKind::stereo_cascade: {
            LanePair p = st.first;
            LanePair p2 = st.second;
            for (std::uint32_t k = 0; k < len; ++k) {
                const v2 y = run_pair(p2, run_pair(p, v2{xl[k], xr[k]}));
                xl[k] = y[0];
                xr[k] = y[1];
            }
            st.first = p;
            st.second = p2;
            break;
        }
        case StageKind::mid:
        case StageKind::side: {
            const bool mid = st.kind == StageKind::mid;
            // These copies go straight back to the band after the loop, which is why store_stage
            // has nothing to do for mid and side.
            BiquadSection a = mid ? st.band->section_a : st.band->section_b;
            BiquadSection a2 = mid ? st.band->section_a2 : st.band->section_b2;
            for (std::uint32_t k = 0; k < len; ++k) {
                // Halving here makes the later sum and difference exact inverses in principle:
                // left 1 and right 0.5 give m = 0.75 and s = 0.25, and m + s = 1, m - s = 0.5.
                const float m = (xl[k] + xr[k]) * 0.5f;
                const float s = (xl[k] - xr[k]) * 0.5f;
                if (mid) {
                    // Only mid is filtered; side passes through and is merely recombined.
                    const float mm = run_chain(a, a2, m, st.cascade);
                    xl[k] = mm + s;
                    xr[k] = mm - s;
                } else {
                    const float ss = run_chain(a, a2, s, st.cascade);
                    xl[k] = m + ss;
                    xr[k] = m - ss;
                }
            }
            (mid ? st.band->section_a : st.band->section_b) = a;
            (mid ? st.band->section_a2 : st.band->section_b2) = a2;
            break;
        }
        case StageKind::other:
            for (std::uint32_t k = 0; k < len; ++k) {
                // Mode 0 is passed because only left/right bands with unequal ramps get here. The
                // band is handed over itself, so there is no copy to store.
                const StereoSample y = process_band_sample(*st.band, xl[k], xr[k], 0, st.cascade);
                xl[k] = y.left;
                xr[k] = y.right;
            }
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        store_stage(stages[i]);
    }
}

// Only reads mid; the results are the detector states and envelopes left in the bands. Count may
// be at most 8.
void run_detectors(const BandPlan* plans, int count, const EnvelopeCoeffs& env, const float* mid,
                   std::uint32_t len) noexcept {
    const BandPlan* listening[8];
    int n = 0;
    bool steady = true;
    for (int i = 0; i < count; ++i) {
        // A band with both switches off is skipped entirely, so its detector filter stands still
        // too.
        if (plans[i].level_on || plans[i].transient_on) {
            listening[n++] = &plans[i];
            // Detectors are only ever set, never ramped; should one ramp, take the plain path.
            steady = steady && plans[i].band->detector.ramp_left == 0;
        }
    }
    if (n == 0) {
        return;
    }
    // The vector path has no ramp stepping, so one ramping detector sends all listening bands
    // through the scalar update.
    if (!steady) {
        for (std::uint32_t k = 0; k < len; ++k) {
            for (int i = 0; i < n; ++i) {
                update_band_detector(*listening[i]->band, mid[k], env, listening[i]->level_on,
                                     listening[i]->transient_on);
            }
        }
        return;
    }
    DetectorLanes group;
    for (int first = 0; first < n; first += 4) {
        // The last group may be partial: six listening bands run as four and then two.
        pack_detectors(listening + first, n - first < 4 ? n - first : 4, group);
        run_detector_group(group, mid, len, env);
        unpack_detectors(group);
    }
}

} // namespace pv
