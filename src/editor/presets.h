#pragma once
// The eight factory presets, loading one into the bands, and the preset combo box's popup. Editor
// thread, inside a frame; every write is a parameter edit.

#include "framework/gui/param_edit.h"
#include "src/editor/editor_state.h"
#include "src/params.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pv {

// One band of a preset. A listed band is switched on; no preset sets a split other than Normal.
struct PresetBand {
    float freq; // Hz
    float gain; // dB
    float q;
    float dyn;     // dB
    uint8_t shape; // BandShape index
    uint8_t mode;  // StereoMode index
    uint8_t slope; // BandSlope index
};

struct FactoryPreset {
    const char* name;
    std::span<const PresetBand> bands; // 0 to 5, band 1 first
};

namespace preset_rows {

// Written in the columns' order of the preset table: shape, frequency, gain, Q, slope, mode, dyn.
constexpr PresetBand band(BandShape shape, float freq, float gain, float q, BandSlope slope,
                          StereoMode mode = StereoMode::Stereo, float dyn = 0.f) {
    return {freq,
            gain,
            q,
            dyn,
            static_cast<uint8_t>(shape),
            static_cast<uint8_t>(mode),
            static_cast<uint8_t>(slope)};
}

using enum BandShape;
using enum BandSlope;
using enum StereoMode;

inline constexpr PresetBand VOCALS_PRESENCE[] = {
    band(LowCut, 85.f, 0.f, 0.71f, Slope24Db),
    band(Bell, 260.f, -2.5f, 1.8f, Slope12Db),
    band(Bell, 3200.f, 2.5f, 1.4f, Slope12Db),
    band(HighShelf, 10500.f, 2.5f, 0.71f, Slope12Db),
};
inline constexpr PresetBand VOCALS_DE_MUD[] = {
    band(LowCut, 100.f, 0.f, 0.71f, Slope24Db),
    band(Bell, 320.f, -3.5f, 2.0f, Slope12Db),
    band(Bell, 2800.f, -1.0f, 3.0f, Slope12Db, Stereo, -3.0f),
    band(HighShelf, 12000.f, 2.0f, 0.71f, Slope12Db),
};
inline constexpr PresetBand DRUMS_PUNCH[] = {
    band(LowCut, 30.f, 0.f, 0.71f, Slope12Db),        band(Bell, 65.f, 3.0f, 1.4f, Slope12Db),
    band(Bell, 350.f, -3.0f, 1.8f, Slope12Db),        band(Bell, 4500.f, 2.5f, 1.5f, Slope12Db),
    band(HighShelf, 10000.f, 2.0f, 0.71f, Slope12Db),
};
inline constexpr PresetBand KICK_TIGHT[] = {
    band(LowCut, 30.f, 0.f, 0.71f, Slope24Db),
    band(Bell, 55.f, 3.5f, 1.6f, Slope12Db),
    band(Bell, 280.f, -4.0f, 2.0f, Slope12Db),
    band(Bell, 3500.f, 2.5f, 1.8f, Slope12Db),
};
inline constexpr PresetBand BASS_CLEAN[] = {
    band(LowCut, 35.f, 0.f, 0.71f, Slope24Db),
    band(Bell, 80.f, 2.5f, 1.3f, Slope12Db),
    band(Bell, 220.f, -2.5f, 2.0f, Slope12Db),
    band(Bell, 900.f, 2.0f, 1.5f, Slope12Db),
};
inline constexpr PresetBand MASTER_AIR[] = {
    band(LowCut, 110.f, 0.f, 0.71f, Slope12Db, Side),
    band(Bell, 60.f, 1.0f, 1.0f, Slope12Db),
    band(Bell, 300.f, -1.0f, 1.6f, Slope12Db),
    band(HighShelf, 12000.f, 1.5f, 0.71f, Slope12Db),
};
inline constexpr PresetBand LO_FI_RADIO[] = {
    band(LowCut, 350.f, 0.f, 0.71f, Slope24Db),
    band(Bell, 1400.f, 4.0f, 1.8f, Slope12Db),
    band(HighCut, 3500.f, 0.f, 0.71f, Slope24Db),
};

} // namespace preset_rows

// Every number is the float nearest to the decimal written (Q 0.71 is not 0.7071).
inline constexpr std::array<FactoryPreset, 8> FACTORY_PRESETS{{
    {"Default Setting", {}},
    {"Vocals - Presence & Air", preset_rows::VOCALS_PRESENCE},
    {"Vocals - De-Mud & Smooth", preset_rows::VOCALS_DE_MUD},
    {"Drums - Punch & Snap", preset_rows::DRUMS_PUNCH},
    {"Kick - Tight & Subby", preset_rows::KICK_TIGHT},
    {"Bass - Clean Low End", preset_rows::BASS_CLEAN},
    {"Master - Air & Mono Sub", preset_rows::MASTER_AIR},
    {"Lo-Fi Radio", preset_rows::LO_FI_RADIO},
}};

// The combo box's text: the name of row `preset_index`, "Default Setting" beyond the table.
const char* preset_name(uint32_t preset_index);

// Per band, in band order: `solo` off and `split` Normal; then a listed band gets `en` on,
// `freq`, `gain`, `q`, `shape`, `slope`, `mode` and `dyn`, and any other band `en` off (its other
// values stay). `thresh`, `out_gain` and `bypass` are never touched.
void apply_preset(const EqParams& params, gui::ParamEditContext& edits,
                  const FactoryPreset& preset);

// The popup's entries, one selectable name per row, the last loaded one selected. A click pushes
// an undo entry, loads the row (again, when it is the loaded one) and selects band 1, or nothing
// for a row without bands.
void preset_menu(EditorState& state, const EqParams& params, gui::ParamEditContext& edits);

} // namespace pv
