#pragma once
// The equalizer's parameter set: eight bands of eleven parameters, the output gain and the
// bypass (90 host parameters), and the persisted editor window state.
// Threads: constructed once on the main thread and shared (std::shared_ptr) by the framework,
// the engine and the editor. Parameter values follow the thread rules of
// framework/params/parameter.h: the engine reads plain values and advances smoothers on the
// audio thread; every other change goes through the framework. The listing functions run on
// the main thread (they allocate).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gui/editor_window_state.h"
#include "framework/params/bool_param.h"
#include "framework/params/enum_param.h"
#include "framework/params/float_param.h"
#include "framework/params/listing.h"

namespace pv {

inline constexpr int kBandCount = 8;
inline constexpr int kBandParamCount = 11;
inline constexpr int kParamCount = kBandCount * kBandParamCount + 2;

// Indices are what the engine, the biquad design, snapshots and presets use.
enum class BandShape : int32_t { Bell, LowShelf, HighShelf, LowCut, HighCut, Notch, BandPass };
enum class StereoMode : int32_t { Stereo, Mid, Side };
enum class BandSlope : int32_t { Slope12Db, Slope24Db };
enum class SplitMode : int32_t { Normal, Transient, Sustain };

inline constexpr std::array<EnumVariant, 7> kBandShapeVariants{{
    {"bell", "Bell"},
    {"low_shelf", "Low Shelf"},
    {"high_shelf", "High Shelf"},
    {"low_cut", "Low Cut"},
    {"high_cut", "High Cut"},
    {"notch", "Notch"},
    {"band_pass", "Band Pass"},
}};
inline constexpr std::array<EnumVariant, 3> kStereoModeVariants{{
    {"stereo", "Stereo"},
    {"mid", "Mid"},
    {"side", "Side"},
}};
inline constexpr std::array<EnumVariant, 2> kBandSlopeVariants{{
    {"12db", "12 dB/oct"},
    {"24db", "24 dB/oct"},
}};
inline constexpr std::array<EnumVariant, 3> kSplitModeVariants{{
    {"normal", "Normal"},
    {"transient", "Transient"},
    {"sustain", "Sustain"},
}};

// The shape selector's text of a shape index ("LowShelf"); empty outside 0..6.
std::string_view shape_variant_name(int32_t shape_index);
// Appends that text to `sink`.
void shape_variant_name(int32_t shape_index, std::string& sink);

// Default frequency of a band number 1..8 (60 Hz ... 16 kHz).
float default_band_frequency(int band_number);

// One band's parameters; the field order is the host order.
struct BandParams {
    explicit BandParams(int band_number);

    BoolParameter en;
    FloatParameter freq;
    FloatParameter gain;
    FloatParameter q;
    EnumParameter shape;
    EnumParameter mode;
    EnumParameter slope;
    FloatParameter dyn;
    FloatParameter thresh;
    BoolParameter solo;
    EnumParameter split;
};

struct EqParams {
    EqParams();

    // Made first; shared with the editor adapter; persisted under "editor-state".
    std::shared_ptr<EditorWindowState> editor_state;
    std::array<BandParams, kBandCount> bands; // index 0..7 is band number 1..8
    FloatParameter out_gain;
    BoolParameter bypass;
};

// Every parameter at its default, smoothers idle (current and target 0) until the first reset.
std::shared_ptr<EqParams> construct_params();

// One band's eleven entries in host order: string id = field id, no group.
std::vector<ParamEntry> list_band_block(BandParams& band);
// Band n's entry: id "{id}_{n}", group "Band {n}".
ParamEntry qualify_band_parameter(ParamEntry entry, int band_number);
// The 88 band entries, band 1 first.
std::vector<ParamEntry> list_band_parameters(EqParams& params);
// All 90 entries: the bands, then out_gain and bypass (empty group).
std::vector<ParamEntry> list_parameters(EqParams& params);
// The indexed listing; it keeps `params` alive.
ParamListing make_param_listing(const std::shared_ptr<EqParams>& params);

} // namespace pv
