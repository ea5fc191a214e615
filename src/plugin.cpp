/*
 * Builds the state of one plug-in instance and wipes its signal history when processing starts
 * afresh. Construction allocates the parameters, rings and shared cells, so the later steps can
 * use the pointers without checking them. Activation stores the host rate and then runs the same
 * clearing that the framework's reset hook calls on its own.
 */
#include "src/plugin.h"

namespace pv {

EqPlugin construct_plugin() {
    EqPlugin plugin;
    plugin.params = construct_params();
    // bands and the solo sections start as identity sections with every field at zero.
    plugin.pre_ring = new_sample_ring();
    plugin.post_ring = new_sample_ring();
    plugin.host_sample_rate = std::make_shared<FloatCell>(INITIAL_SAMPLE_RATE);
    plugin.dyn_gain_offsets = std::make_shared<BandFloatCells>();
    for (auto& cell : *plugin.dyn_gain_offsets) {
        cell.store(0.0f, std::memory_order_relaxed);
    }
    plugin.peak_l = std::make_shared<FloatCell>(0.0f);
    plugin.peak_r = std::make_shared<FloatCell>(0.0f);
    return plugin;
}

bool prepare_audio(EqPlugin& plugin, const AudioSettings& settings) {
    plugin.host_sample_rate->store(settings.sample_rate, std::memory_order_relaxed);
    clear_filter_state(plugin);
    return true;
}

void clear_filter_state(EqPlugin& plugin) {
    for (BandDsp& band : plugin.bands) {
        band.section_a.clear_state();
        band.section_b.clear_state();
        band.section_a2.clear_state();
        band.section_b2.clear_state();
        band.detector.clear_state();
        band.env_level = 0.0f;
        band.env_fast = 0.0f;
        band.env_slow = 0.0f;
        // Dropped along with the states, so that neither flag still reports readiness from before
        // the reset.
        band.coeffs_ready = false;
        band.detector_ready = false;
    }
    plugin.solo_filter_l.clear_state();
    plugin.solo_filter_r.clear_state();
}

} // namespace pv
