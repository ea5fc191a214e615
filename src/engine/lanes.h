#pragma once
// The lane code of the chain wave and the detectors, written once for any vector width W (4 or 8
// floats) and instantiated per width inside the entry functions of lane_path.cpp, which carry the
// target of their width (the meters use width 4, the baseline, in generic code). Everything here is
// always inlined, so it is compiled for the target of the function it lands in and nothing of a
// wider target leaks into generic code.
//
// GCC vector extensions give plain IEEE lane arithmetic. The engine is built without
// contraction and no target here has FMA, so each lane computes exactly what the scalar code
// computes, in the same order, and every width gives the same bits.

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "src/engine/band.h"
#include "src/engine/biquad.h"
#include "src/engine/chain.h"

// Vectors of 32 bytes in generic signatures only warn about an ABI that no call crosses: every
// function here is inlined into a function of its own width's target.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

#define PV_LANE_INLINE __attribute__((always_inline)) inline

namespace pv::lanes {

template <int W>
struct V {
    typedef float f __attribute__((vector_size(4 * W)));
    typedef std::int32_t i __attribute__((vector_size(4 * W)));
};

template <int W>
using vf = typename V<W>::f;
template <int W>
using vi = typename V<W>::i;

template <int W>
PV_LANE_INLINE vf<W> load(const float* p) noexcept {
    vf<W> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <int W>
PV_LANE_INLINE vi<W> load(const std::int32_t* p) noexcept {
    vi<W> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T, typename Vec>
PV_LANE_INLINE void store(T* p, const Vec& v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
template <int W>
PV_LANE_INLINE vf<W> splat(float x) noexcept {
    return vf<W>{} + x;
}

// Every mask here is all ones or all zeros per lane, so a blend on the sign bit picks the same
// bits as the logic operations: one instruction where the width has one.
template <int W>
PV_LANE_INLINE vf<W> select(vi<W> mask, vf<W> yes, vf<W> no) noexcept {
    if constexpr (W == 8) {
        return mask < 0 ? yes : no;
    } else {
        return (vf<W>)(((vi<W>)yes & mask) | ((vi<W>)no & ~mask));
    }
}

template <int W>
PV_LANE_INLINE vf<W> magnitude(vf<W> x) noexcept {
    return (vf<W>)((vi<W>)x & 0x7fffffff);
}

// Lanes whose magnitude is below 1e-24. On the magnitude's bits the float order is the integer
// order, and the integer compare is the quicker one; a NaN's bits lie above and never count.
template <int W>
PV_LANE_INLINE vi<W> tiny(vf<W> s) noexcept {
    constexpr std::int32_t BELOW = std::bit_cast<std::int32_t>(STATE_FLUSH_BELOW);
    return ((vi<W>)s & 0x7fffffff) < BELOW;
}

// |s| < 1e-24 becomes 0, without a branch; NaN stays.
template <int W>
PV_LANE_INLINE vf<W> flush(vf<W> s) noexcept {
    return (vf<W>)((vi<W>)s & ~tiny<W>(s));
}

// One sample through the sections of the lanes, as process_sample computes it. The first state
// is carried unflushed beside its tiny mask: the next output is formed both ways and the mask
// picks, which keeps the flush off the recursion's critical path. b0 x + 0 is what the flushed
// state gives (a -0 product becomes +0), b0 x + s1 what the kept one gives.
template <int W>
struct Sections {
    vf<W> u1;    // first state before its flush
    vi<W> tiny1; // lanes whose first state is flushed to 0
    vf<W> s2;

    PV_LANE_INLINE void load_states(const float* s1_in, const float* s2_in) noexcept {
        u1 = load<W>(s1_in);
        tiny1 = vi<W>{}; // a stored state is already flushed
        s2 = load<W>(s2_in);
    }
    PV_LANE_INLINE vf<W> s1() const noexcept { return (vf<W>)((vi<W>)u1 & ~tiny1); }
    template <bool MASKED>
    PV_LANE_INLINE vf<W> step(vf<W> x, vf<W> b0, vf<W> b1, vf<W> b2, vf<W> a1, vf<W> a2,
                              vi<W> active) noexcept {
        const vf<W> b0x = b0 * x;
        const vf<W> y = select<W>(tiny1, b0x + 0.0f, b0x + u1);
        const vf<W> t1 = b1 * x - a1 * y + s2;
        const vf<W> t2 = flush<W>(b2 * x - a2 * y);
        const vi<W> tiny_t1 = tiny<W>(t1);
        if constexpr (MASKED) {
            u1 = select<W>(active, t1, u1);
            tiny1 = (tiny_t1 & active) | (tiny1 & ~active);
            s2 = select<W>(active, t2, s2);
        } else {
            u1 = t1;
            tiny1 = tiny_t1;
            s2 = t2;
        }
        return y;
    }
};

// Each lane pair (A, B) exchanged: (B, A).
template <int W, int... I>
PV_LANE_INLINE vf<W> swap_pairs(vf<W> v, std::integer_sequence<int, I...>) noexcept {
    return __builtin_shufflevector(v, v, (I ^ 1)...);
}
template <int W>
PV_LANE_INLINE vf<W> swap_pairs(vf<W> v) noexcept {
    return swap_pairs<W>(v, std::make_integer_sequence<int, W>{});
}

// The lanes of `prev` moved up one pair, with `first` in the lowest pair.
template <int W, int... I>
PV_LANE_INLINE vf<W> shift_pair_in(vf<W> first, vf<W> prev,
                                   std::integer_sequence<int, I...>) noexcept {
    return __builtin_shufflevector(first, prev, (I < 2 ? I : W + I - 2)...);
}

template <int W, int... I>
PV_LANE_INLINE vi<W> even_lanes(std::integer_sequence<int, I...>) noexcept {
    return vi<W>{(I % 2 == 0 ? -1 : 0)...};
}

// (A, B) to (A + B, A - B): the join after a Mid or Side band, as its operands stand in
// process_band_sample (left = m + s, right = m - s); lane B takes A - B itself, not -(B - A),
// whose zero would carry the other sign.
template <int W>
PV_LANE_INLINE vf<W> sum_difference(vf<W> v, vi<W> even) noexcept {
    const vf<W> w = swap_pairs<W>(v);
    return select<W>(even, v + w, w - v);
}

// One wave group: a width of lanes, W / 2 stages. Whether any of its lanes ramps or belongs to
// a Mid or Side band is fixed for a run; the branches on it are taken the same way every step.
template <int W>
struct WaveGroup {
    vf<W> b0, b1, b2, a1, a2;
    vf<W> d0, d1, d2, d3, d4;
    Sections<W> sec;
    vi<W> ramp;
    vi<W> split, pass, join;
    bool ramps;
    bool mid_side;
};

// One step of one group. `active` marks lanes whose stage has a sample at this step; the others
// keep their state and ramp untouched.
template <int W, bool MASKED, bool RAMPING, bool MID_SIDE>
PV_LANE_INLINE vf<W> wave_step(WaveGroup<W>& q, vf<W> x, vi<W> active, vi<W> even) noexcept {
    if (MID_SIDE && q.mid_side) {
        // m = (left + right) x 0.5, s = (left - right) x 0.5
        x = select<W>(q.split, sum_difference<W>(x, even) * 0.5f, x);
    }
    if (RAMPING && q.ramps) {
        vi<W> on = q.ramp > 0;
        if constexpr (MASKED) {
            on &= active;
        }
        q.b0 = select<W>(on, q.b0 + q.d0, q.b0);
        q.b1 = select<W>(on, q.b1 + q.d1, q.b1);
        q.b2 = select<W>(on, q.b2 + q.d2, q.b2);
        q.a1 = select<W>(on, q.a1 + q.d3, q.a1);
        q.a2 = select<W>(on, q.a2 + q.d4, q.a2);
        q.ramp += on; // on is -1 where the ramp steps
    }
    vf<W> y = q.sec.template step<MASKED>(x, q.b0, q.b1, q.b2, q.a1, q.a2, active);
    if (MID_SIDE && q.mid_side) {
        y = select<W>(q.pass, x, y);
        y = select<W>(q.join, sum_difference<W>(y, even), y);
    }
    return y;
}

template <int W>
PV_LANE_INLINE bool any(vi<W> v) noexcept {
    std::int32_t acc = 0;
    for (int lane = 0; lane < W; ++lane) {
        acc |= v[lane];
    }
    return acc != 0;
}

// Where a group's stages take the designs due within the run: pair `pair` of the group takes
// design `design` at step `step`, when its stage reaches the design's sample.
struct DesignCursor {
    std::int32_t step;
    int design;
    int pair;
    int pairs; // pairs of the group that hold a stage
};

template <int W>
PV_LANE_INLINE void next_design_step(const ChainWave& w, DesignCursor& k, int g,
                                     int groups) noexcept {
    k.step = k.design < w.designs ? w.design[k.design].at + k.pair * groups + g : INT32_MAX;
}

// The lanes of the cursor's pair that take its design switch to it, then the cursor moves on.
template <int W>
PV_LANE_INLINE void take_design(const ChainWave& w, WaveGroup<W>& q, DesignCursor& k, int g,
                                int groups, vi<W> lane_pair) noexcept {
    const WaveDesign& d = w.design[k.design];
    const int at = g * W;
    const vi<W> take = load<W>(d.take + at) & (lane_pair == k.pair);
    vf<W>* const fields[W_FIELDS] = {&q.b0, &q.b1, &q.b2, &q.a1, &q.a2,
                                     &q.d0, &q.d1, &q.d2, &q.d3, &q.d4};
    for (int f = 0; f < W_FIELDS; ++f) {
        *fields[f] = select<W>(take, load<W>(d.c[f] + at), *fields[f]);
    }
    q.ramp = (load<W>(d.ramp + at) & take) | (q.ramp & ~take);
    if (++k.pair == k.pairs) {
        k.pair = 0;
        ++k.design;
    }
    next_design_step<W>(w, k, g, groups);
}

// GROUPS is fixed at compile time so the groups unroll and their state stays in registers.
// DESIGNS: designs are due within the run (which then ramps).
template <int W, bool RAMPING, bool MID_SIDE, bool DESIGNS, int GROUPS>
PV_LANE_INLINE void run_wave_steps(ChainWave& w, float* xl, float* xr, std::uint32_t len) noexcept {
    constexpr auto lane_seq = std::make_integer_sequence<int, W>{};
    const vi<W> even = even_lanes<W>(lane_seq);
    WaveGroup<W> q[GROUPS];
    vf<W> y[GROUPS];
    vi<W> lane_stage[GROUPS];
    vi<W> lane_pair;
    for (int lane = 0; lane < W; ++lane) {
        lane_pair[lane] = lane / 2;
    }
    DesignCursor cursor[GROUPS];
    for (int g = 0; g < GROUPS; ++g) {
        const int at = g * W;
        vf<W>* const fields[W_FIELDS] = {&q[g].b0, &q[g].b1, &q[g].b2, &q[g].a1, &q[g].a2,
                                         &q[g].d0, &q[g].d1, &q[g].d2, &q[g].d3, &q[g].d4};
        for (int k = 0; k < W_FIELDS; ++k) {
            *fields[k] = load<W>(w.c[k] + at);
        }
        q[g].sec.load_states(w.s1 + at, w.s2 + at);
        q[g].ramp = load<W>(w.ramp + at);
        q[g].split = load<W>(w.split + at);
        q[g].pass = load<W>(w.pass + at);
        q[g].join = load<W>(w.join + at);
        q[g].ramps = any<W>(q[g].ramp > 0);
        if constexpr (DESIGNS) {
            for (int k = 0; k < w.designs; ++k) {
                const WaveDesign& d = w.design[k];
                q[g].ramps =
                    q[g].ramps || any<W>((load<W>(d.ramp + at) > 0) & load<W>(d.take + at));
            }
            cursor[g] = {0, 0, 0, (w.stages - g + GROUPS - 1) / GROUPS};
            next_design_step<W>(w, cursor[g], g, GROUPS);
        }
        q[g].mid_side = any<W>(q[g].split | q[g].pass | q[g].join);
        y[g] = vf<W>{};
        // Stage j sits in group j % GROUPS, pair j / GROUPS.
        for (int lane = 0; lane < W; ++lane) {
            lane_stage[g][lane] = (lane / 2) * GROUPS + g;
        }
    }
    const int last = w.stages - 1;
    const int out_group = last % GROUPS;
    const int out_lane = (last / GROUPS) * 2;
    const std::int32_t n = static_cast<std::int32_t>(len);
    const std::int32_t steps = n + last;

    auto step = [&](std::int32_t t, auto masked) __attribute__((always_inline)) {
        constexpr bool MASKED = decltype(masked)::value;
        vf<W> in{};
        in[0] = t < n ? xl[t] : 0.0f;
        in[1] = t < n ? xr[t] : 0.0f;
        // Inputs of this step are the outputs of the stage before at the step before: the same
        // pair of the group before, or for group 0 the pair below in the last group.
        vf<W> x[GROUPS];
        x[0] = shift_pair_in<W>(in, y[GROUPS - 1], lane_seq);
#pragma GCC unroll 8
        for (int g = 1; g < GROUPS; ++g) {
            x[g] = y[g - 1];
        }
#pragma GCC unroll 8
        for (int g = 0; g < GROUPS; ++g) {
            if constexpr (DESIGNS) {
                if (t == cursor[g].step) [[unlikely]] {
                    take_design<W>(w, q[g], cursor[g], g, GROUPS, lane_pair);
                }
            }
            vi<W> active{};
            if constexpr (MASKED) {
                const vi<W> sample = t - lane_stage[g];
                active = (sample >= 0) & (sample < n);
            }
            y[g] = wave_step<W, MASKED, RAMPING, MID_SIDE>(q[g], x[g], active, even);
        }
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
    for (; t < steps && (t < full_from || t >= full_to); ++t) {
        step(t, std::true_type{});
    }
    for (; t < full_to; ++t) {
        step(t, std::false_type{});
    }
    for (; t < steps; ++t) {
        step(t, std::true_type{});
    }

    for (int g = 0; g < GROUPS; ++g) {
        const int at = g * W;
        if ((RAMPING && q[g].ramps) || DESIGNS) {
            const vf<W>* const fields[W_FIELDS] = {&q[g].b0, &q[g].b1, &q[g].b2, &q[g].a1,
                                                   &q[g].a2, &q[g].d0, &q[g].d1, &q[g].d2,
                                                   &q[g].d3, &q[g].d4};
            for (int k = 0; k < W_FIELDS; ++k) {
                store(w.c[k] + at, *fields[k]);
            }
            store(w.ramp + at, q[g].ramp);
        }
        store(w.s1 + at, q[g].sec.s1());
        store(w.s2 + at, q[g].sec.s2);
    }
}

// The instance of run_wave_steps for the wave's group count, from G groups up.
template <int W, bool RAMPING, bool MID_SIDE, bool DESIGNS, int G = 1>
PV_LANE_INLINE void run_wave_by_groups(ChainWave& w, float* xl, float* xr,
                                       std::uint32_t len) noexcept {
    if constexpr (G < MAX_WAVE_LANES / W) {
        if (w.groups > G) {
            return run_wave_by_groups<W, RAMPING, MID_SIDE, DESIGNS, G + 1>(w, xl, xr, len);
        }
    }
    run_wave_steps<W, RAMPING, MID_SIDE, DESIGNS, G>(w, xl, xr, len);
}

// Groups without a ramp or a Mid or Side band skip that work at run time as well. Designs due
// within the run count as ramping (their lanes may take a ramp).
template <int W>
PV_LANE_INLINE void run_wave(ChainWave& w, float* xl, float* xr, std::uint32_t len) noexcept {
    if (w.designs > 0) {
        if (w.mid_side) {
            run_wave_by_groups<W, true, true, true>(w, xl, xr, len);
        } else {
            run_wave_by_groups<W, true, false, true>(w, xl, xr, len);
        }
    } else if (w.ramping) {
        if (w.mid_side) {
            run_wave_by_groups<W, true, true, false>(w, xl, xr, len);
        } else {
            run_wave_by_groups<W, true, false, false>(w, xl, xr, len);
        }
    } else if (w.mid_side) {
        run_wave_by_groups<W, false, true, false>(w, xl, xr, len);
    } else {
        run_wave_by_groups<W, false, false, false>(w, xl, xr, len);
    }
}

// The one-pole follower with its floor; equal to r takes the release coefficient.
template <int W>
PV_LANE_INLINE vf<W> follow(vf<W> env, vf<W> r, vf<W> attack, vf<W> release) noexcept {
    const vf<W> c = select<W>(env < r, attack, release);
    const vf<W> next = (1.0f - c) * r + c * env;
    return select<W>(next < ENVELOPE_FLOOR, vf<W>{}, next);
}

// W detectors from lane `first` of `d` over the stretch, their state held in registers.
template <int W>
PV_LANE_INLINE void run_detector_lanes(DetectorLanes& d, int first, const float* mid,
                                       std::uint32_t len, const EnvelopeCoeffs& env) noexcept {
    const vf<W> b0 = load<W>(d.b0 + first), b1 = load<W>(d.b1 + first);
    const vf<W> b2 = load<W>(d.b2 + first), a1 = load<W>(d.a1 + first);
    const vf<W> a2 = load<W>(d.a2 + first);
    const vi<W> level_on = load<W>(d.level_on + first);
    const vi<W> transient_on = load<W>(d.transient_on + first);
    const vf<W> la = splat<W>(env.level_attack), lr = splat<W>(env.level_release);
    const vf<W> fa = splat<W>(env.fast_attack), fr = splat<W>(env.fast_release);
    const vf<W> sa = splat<W>(env.slow_attack), sr = splat<W>(env.slow_release);
    Sections<W> sec;
    sec.load_states(d.s1 + first, d.s2 + first);
    vf<W> level = load<W>(d.level + first), fast = load<W>(d.fast + first);
    vf<W> slow = load<W>(d.slow + first);
    for (std::uint32_t k = 0; k < len; ++k) {
        const vf<W> y = sec.template step<false>(splat<W>(mid[k]), b0, b1, b2, a1, a2, vi<W>{});
        const vf<W> r = magnitude<W>(y);
        level = select<W>(level_on, follow<W>(level, r, la, lr), level);
        const vf<W> f = follow<W>(fast, r, fa, fr);
        const vf<W> sl = follow<W>(slow, r, sa, sr);
        fast = select<W>(transient_on, f, fast);
        slow = select<W>(transient_on, sl, slow);
    }
    store(d.s1 + first, sec.s1());
    store(d.s2 + first, sec.s2);
    store(d.level + first, level);
    store(d.fast + first, fast);
    store(d.slow + first, slow);
}

template <int W>
PV_LANE_INLINE void run_detectors(DetectorLanes& d, const float* mid, std::uint32_t len,
                                  const EnvelopeCoeffs& env) noexcept {
    for (int first = 0; first < d.count; first += W) {
        run_detector_lanes<W>(d, first, mid, len, env);
    }
}

} // namespace pv::lanes

#undef PV_LANE_INLINE
#pragma GCC diagnostic pop
