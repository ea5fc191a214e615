/*
 * Copies the plug-in's shared pointers out of a const object, so instance and editor own the
 * targets jointly.
 */
#include "src/editor/editor.h"
#include "src/plugin.h"

namespace pv {

std::unique_ptr<gui::EditorObject> make_editor(const EqPlugin& plugin) {
    return build_editor(plugin.params, plugin.pre_ring, plugin.post_ring, plugin.host_sample_rate,
                        plugin.dyn_gain_offsets, plugin.peak_l, plugin.peak_r);
}

} // namespace pv
