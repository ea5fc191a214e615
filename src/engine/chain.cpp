#include "src/engine/chain.h"

#include <algorithm>
#include <cstring>

#include "src/engine/lane_path.h"

namespace pv {

namespace {

struct StageSpec {
    BiquadSection* lane[2]; // A: left or mid, B: right or side; null where the mode runs none
    const BandDsp* owner;
    bool split;
    bool join;
};

int stage_specs(const BandPlan* plans, int count, StageSpec* out) noexcept {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        BandDsp& b = *plans[i].band;
        const bool mid = plans[i].mode == 1;
        const bool side = plans[i].mode == 2;
        BiquadSection* first[2] = {side ? nullptr : &b.section_a, mid ? nullptr : &b.section_b};
        BiquadSection* second[2] = {side ? nullptr : &b.section_a2, mid ? nullptr : &b.section_b2};
        const bool ms = mid || side;
        out[n++] = {{first[0], first[1]}, &b, ms, ms && !plans[i].cascade};
        if (plans[i].cascade) {
            out[n++] = {{second[0], second[1]}, &b, false, ms};
        }
    }
    return n;
}

// A section's coefficients, steps and ramp into a lane of the fields `c` and `ramp`.
void load_design(float (*c)[MAX_WAVE_LANES], std::int32_t* ramp, int lane,
                 const BiquadSection& x) noexcept {
    const float v[W_FIELDS] = {x.coeffs.b0,     x.coeffs.b1,     x.coeffs.b2,     x.coeffs.a1,
                               x.coeffs.a2,     x.coeff_step.b0, x.coeff_step.b1, x.coeff_step.b2,
                               x.coeff_step.a1, x.coeff_step.a2};
    for (int f = 0; f < W_FIELDS; ++f) {
        c[f][lane] = v[f];
    }
    ramp[lane] = x.ramp_left;
}

// A section's coefficients, steps, states and ramp into its lane.
void load_lane(ChainWave& w, int lane, const BiquadSection& x) noexcept {
    load_design(w.c, w.ramp, lane, x);
    w.s1[lane] = x.s1;
    w.s2[lane] = x.s2;
    w.ramping = w.ramping || x.ramp_left > 0;
}

} // namespace

void pack_chain_wave(ChainWave& w, const BandPlan* plans, int count) noexcept {
    StageSpec specs[MAX_WAVE_STAGES];
    const int stages = stage_specs(plans, count, specs);
    const LaneKernels& k = active_lane_kernels();
    const int pairs = k.width / 2;
    const int groups = (stages + pairs - 1) / pairs;
    const std::size_t lanes = static_cast<std::size_t>(groups * k.width);
    // Lanes without a section run on zeros.
    for (int f = 0; f < W_FIELDS; ++f) {
        std::memset(w.c[f], 0, sizeof(float) * lanes);
    }
    std::memset(w.s1, 0, sizeof(float) * lanes);
    std::memset(w.s2, 0, sizeof(float) * lanes);
    std::memset(w.ramp, 0, sizeof(std::int32_t) * lanes);
    std::memset(w.split, 0, sizeof(std::int32_t) * lanes);
    std::memset(w.pass, 0, sizeof(std::int32_t) * lanes);
    std::memset(w.join, 0, sizeof(std::int32_t) * lanes);
    std::memset(static_cast<void*>(w.section), 0, sizeof(w.section[0]) * lanes);
    std::memset(static_cast<void*>(w.owner), 0, sizeof(w.owner[0]) * lanes);
    w.designs = 0;
    w.kernels = &k;
    w.stages = stages;
    w.groups = groups;
    w.ramping = false;
    w.mid_side = false;
    for (int j = 0; j < stages; ++j) {
        // Stage j sits in group j % groups, pair j / groups: the stage before is then in the
        // same pair of the group before, so only the first group's input moves across lanes.
        const int base = (j % groups) * k.width + (j / groups) * 2;
        const StageSpec& s = specs[j];
        w.mid_side = w.mid_side || s.split || s.join;
        for (int h = 0; h < 2; ++h) {
            const int lane = base + h;
            w.split[lane] = s.split ? -1 : 0;
            w.join[lane] = s.join ? -1 : 0;
            const BiquadSection* x = s.lane[h];
            w.section[lane] = s.lane[h];
            w.owner[lane] = x != nullptr ? s.owner : nullptr;
            if (x == nullptr) {
                w.pass[lane] = -1;
                continue;
            }
            load_lane(w, lane, *x);
        }
    }
}

void reload_chain_wave(ChainWave& w) noexcept {
    const int lanes = w.groups * w.kernels->width;
    w.ramping = false;
    w.designs = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const BiquadSection* x = w.section[lane];
        if (x == nullptr) {
            // As packed: the lane runs on zeros.
            w.s1[lane] = 0.0f;
            w.s2[lane] = 0.0f;
            continue;
        }
        load_lane(w, lane, *x);
    }
}

void redesign_chain_wave(ChainWave& w, const BandDsp* bands, std::uint32_t redesigned,
                         std::uint32_t at) noexcept {
    const int lanes = w.groups * w.kernels->width;
    const auto takes = [&](int lane) {
        const BandDsp* b = w.owner[lane];
        return b != nullptr && ((redesigned >> (b - bands)) & 1u) != 0;
    };
    if (at == 0) {
        for (int lane = 0; lane < lanes; ++lane) {
            if (takes(lane)) {
                load_design(w.c, w.ramp, lane, *w.section[lane]);
                w.ramping = w.ramping || w.ramp[lane] > 0;
            }
        }
        return;
    }
    WaveDesign& d = w.design[w.designs++];
    d.at = static_cast<std::int32_t>(at);
    for (int lane = 0; lane < lanes; ++lane) {
        d.take[lane] = 0;
        if (takes(lane)) {
            d.take[lane] = -1;
            load_design(d.c, d.ramp, lane, *w.section[lane]);
            w.ramping = w.ramping || d.ramp[lane] > 0;
        }
    }
}

void advance_chain_wave_ramps(const ChainWave& w, std::uint32_t len) noexcept {
    const int lanes = w.groups * w.kernels->width;
    for (int lane = 0; lane < lanes; ++lane) {
        BiquadSection* x = w.section[lane];
        if (x == nullptr || x->ramp_left == 0) {
            continue;
        }
        const std::uint32_t n = std::min<std::uint32_t>(x->ramp_left, len);
        BiquadCoeffs c = x->coeffs;
        const BiquadCoeffs d = x->coeff_step;
        // The steps process_sample takes, one sample after the other.
        for (std::uint32_t k = 0; k < n; ++k) {
            step_coeffs(c, d);
        }
        x->coeffs = c;
        x->ramp_left = static_cast<std::uint16_t>(x->ramp_left - n);
    }
}

bool run_chain_wave(ChainWave& w, float* xl, float* xr, std::uint32_t len) noexcept {
    const bool ramped = w.ramping;
    w.kernels->run_wave(w, xl, xr, len);
    w.designs = 0;
    if (ramped) {
        const int lanes = w.groups * w.kernels->width;
        bool ramping = false;
        for (int lane = 0; lane < lanes; ++lane) {
            ramping = ramping || w.ramp[lane] > 0;
        }
        w.ramping = ramping;
    }
    return ramped;
}

void store_chain_wave_states(const ChainWave& w) noexcept {
    const int lanes = w.groups * w.kernels->width;
    for (int lane = 0; lane < lanes; ++lane) {
        if (BiquadSection* x = w.section[lane]) {
            x->s1 = w.s1[lane];
            x->s2 = w.s2[lane];
        }
    }
}

void store_chain_wave(const ChainWave& w) noexcept {
    const int lanes = w.groups * w.kernels->width;
    for (int lane = 0; lane < lanes; ++lane) {
        if (BiquadSection* x = w.section[lane]) {
            x->coeffs = {w.c[W_B0][lane], w.c[W_B1][lane], w.c[W_B2][lane], w.c[W_A1][lane],
                         w.c[W_A2][lane]};
            x->s1 = w.s1[lane];
            x->s2 = w.s2[lane];
            x->ramp_left = static_cast<std::uint16_t>(w.ramp[lane]);
        }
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
    DetectorLanes d;
    d.count = n;
    // Lanes past the listening detectors run on zeros.
    for (int i = n; i < 8; ++i) {
        d.b0[i] = d.b1[i] = d.b2[i] = d.a1[i] = d.a2[i] = d.s1[i] = d.s2[i] = 0.0f;
        d.level[i] = d.fast[i] = d.slow[i] = 0.0f;
        d.level_on[i] = d.transient_on[i] = 0;
        d.band[i] = nullptr;
    }
    for (int i = 0; i < n; ++i) {
        BandDsp& b = *listening[i]->band;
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
        d.level_on[i] = listening[i]->level_on ? -1 : 0;
        d.transient_on[i] = listening[i]->transient_on ? -1 : 0;
    }
    active_lane_kernels().run_detectors(d, mid, len, env);
    for (int i = 0; i < n; ++i) {
        BandDsp& b = *d.band[i];
        b.detector.s1 = d.s1[i];
        b.detector.s2 = d.s2[i];
        b.env_level = d.level[i];
        b.env_fast = d.fast[i];
        b.env_slow = d.slow[i];
    }
}

} // namespace pv
