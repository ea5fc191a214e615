#include "src/engine/chain.h"

#include <cstring>

namespace pv {

namespace {

// GCC vector extensions: plain IEEE lane arithmetic, no contraction without FMA hardware in the
// target, so each lane computes exactly what the scalar code computes.
typedef float v2 __attribute__((vector_size(8)));
typedef std::int32_t v2i __attribute__((vector_size(8)));
typedef float v4 __attribute__((vector_size(16)));
typedef std::int32_t v4i __attribute__((vector_size(16)));

inline v4 splat(float x) noexcept {
    return v4{x, x, x, x};
}

// Two sections side by side, lane 0 and lane 1, both at the same point of a ramp.
struct LanePair {
    v2 b0, b1, b2, a1, a2;
    v2 d0, d1, d2, d3, d4;
    v2 s1, s2;
    std::uint32_t ramp_left;
};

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
    const VI tiny = (s < STATE_FLUSH_BELOW) & (s > -STATE_FLUSH_BELOW);
    return (V)((VI)s & ~tiny);
}

inline v2 run_pair(LanePair& p, v2 x) noexcept {
    if (p.ramp_left > 0) {
        p.b0 += p.d0;
        p.b1 += p.d1;
        p.b2 += p.d2;
        p.a1 += p.d3;
        p.a2 += p.d4;
        --p.ramp_left;
    }
    const v2 y = p.b0 * x + p.s1;
    p.s1 = flush<v2, v2i>(p.b1 * x - p.a1 * y + p.s2);
    p.s2 = flush<v2, v2i>(p.b2 * x - p.a2 * y);
    return y;
}

enum class StageKind : std::uint8_t { stereo, stereo_cascade, mid, side, other };

// One band for one stretch: its stereo sections packed into lanes, or the band itself for the
// modes that run one section.
struct Stage {
    StageKind kind;
    bool cascade;
    BandDsp* band;
    LanePair first;  // section_a | section_b
    LanePair second; // section_a2 | section_b2
};

inline bool same_ramp(const BiquadSection& x, const BiquadSection& y) noexcept {
    return x.ramp_left == y.ramp_left;
}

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
    alignas(16) std::int32_t level_on[4], transient_on[4];
    BandDsp* band[4];
    int count;
};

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

void pack_detectors(const BandPlan* const* plans, int count, DetectorLanes& d) noexcept {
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

inline v4 select(v4i mask, v4 yes, v4 no) noexcept {
    return (v4)(((v4i)yes & mask) | ((v4i)no & ~mask));
}

// The one-pole follower with its floor; equal to r takes the release coefficient.
inline v4 follow(v4 env, v4 r, v4 attack, v4 release) noexcept {
    const v4 c = select(env < r, attack, release);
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
        const v4 x = splat(mid[k]);
        const v4 y = b0 * x + s1;
        s1 = flush<v4, v4i>(b1 * x - a1 * y + s2);
        s2 = flush<v4, v4i>(b2 * x - a2 * y);
        const v4 r = (v4)((v4i)y & 0x7fffffff);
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

} // namespace

void run_band_chain(const BandPlan* plans, int count, float* xl, float* xr,
                    std::uint32_t len) noexcept {
    if (count == 0) {
        return;
    }
    Stage stages[8];
    for (int i = 0; i < count; ++i) {
        make_stage(plans[i], stages[i]);
    }
    for (std::uint32_t k = 0; k < len; ++k) {
        v2 x = v2{xl[k], xr[k]};
        for (int i = 0; i < count; ++i) {
            Stage& st = stages[i];
            switch (st.kind) {
            case StageKind::stereo:
                x = run_pair(st.first, x);
                break;
            case StageKind::stereo_cascade:
                x = run_pair(st.second, run_pair(st.first, x));
                break;
            case StageKind::mid: {
                const float m = (x[0] + x[1]) * 0.5f;
                const float s = (x[0] - x[1]) * 0.5f;
                const float mm = run_chain(st.band->section_a, st.band->section_a2, m, st.cascade);
                x = v2{mm + s, mm - s};
                break;
            }
            case StageKind::side: {
                const float m = (x[0] + x[1]) * 0.5f;
                const float s = (x[0] - x[1]) * 0.5f;
                const float ss = run_chain(st.band->section_b, st.band->section_b2, s, st.cascade);
                x = v2{m + ss, m - ss};
                break;
            }
            case StageKind::other: {
                const StereoSample y = process_band_sample(*st.band, x[0], x[1], 0, st.cascade);
                x = v2{y.left, y.right};
                break;
            }
            }
        }
        xl[k] = x[0];
        xr[k] = x[1];
    }
    for (int i = 0; i < count; ++i) {
        store_stage(stages[i]);
    }
}

void run_detectors(const BandPlan* plans, int count, const EnvelopeCoeffs& env, const float* mid,
                   std::uint32_t len) noexcept {
    const BandPlan* listening[8];
    int n = 0;
    bool steady = true;
    for (int i = 0; i < count; ++i) {
        if (plans[i].level_on || plans[i].transient_on) {
            listening[n++] = &plans[i];
            // Detectors are only ever set, never ramped; should one ramp, take the plain path.
            steady = steady && plans[i].band->detector.ramp_left == 0;
        }
    }
    if (n == 0) {
        return;
    }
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
        pack_detectors(listening + first, n - first < 4 ? n - first : 4, group);
        run_detector_group(group, mid, len, env);
        unpack_detectors(group);
    }
}

} // namespace pv
