#include "src/editor/presets.h"

#include "src/editor/param_edits.h"
#include "src/editor/undo.h"

#include <imgui.h>

namespace pv {

const char* preset_name(uint32_t preset_index) {
    if (preset_index >= FACTORY_PRESETS.size())
        return FACTORY_PRESETS[0].name;
    return FACTORY_PRESETS[preset_index].name;
}

void apply_preset(const EqParams& params, gui::ParamEditContext& edits,
                  const FactoryPreset& preset) {
    ParamEdits e(edits, params);
    for (std::size_t i = 0; i < params.bands.size(); ++i) {
        const BandParams& b = params.bands[i];
        e.set_on(b.solo, false);
        e.set_index(b.split, static_cast<int32_t>(SplitMode::Normal));
        if (i >= preset.bands.size()) {
            e.set_on(b.en, false);
            continue;
        }
        const PresetBand& p = preset.bands[i];
        write_band(params, edits, i,
                   {.freq = p.freq,
                    .gain = p.gain,
                    .q = p.q,
                    .dyn = p.dyn,
                    .shape = p.shape,
                    .mode = p.mode,
                    .split = 0, // already sent above
                    .enabled = true,
                    .slope = p.slope});
    }
}

void preset_menu(EditorState& state, const EqParams& params, gui::ParamEditContext& edits) {
    for (uint32_t r = 0; r < FACTORY_PRESETS.size(); ++r) {
        const FactoryPreset& preset = FACTORY_PRESETS[r];
        if (!ImGui::Selectable(preset.name, r == state.preset_index))
            continue;
        push_undo(state, params);
        state.preset_index = r;
        apply_preset(params, edits, preset);
        if (preset.bands.empty())
            state.selected_band.reset();
        else
            state.selected_band = 0;
    }
}

} // namespace pv
