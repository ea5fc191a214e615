/*
 * Builds the equalizer's parameter set and flattens it into the ordered list that hosts and saved
 * states work from. The BandParams and EqParams constructors fix each range, default and smoothing
 * style. The listing functions then work in layers: a band's block with bare ids, the same entries
 * qualified with their band number, all bands in a row, and last the two global parameters. Order
 * is part of the contract, because an entry's position follows from the order of the push_back
 * calls.
 */
#include "src/params.h"

#include <cstddef>
#include <string>
#include <utility>

#include "framework/params/format.h"
#include "framework/params/range.h"

namespace pv {

namespace {

// Glide time shared by the smoothed parameters: frequency, gain, Q and output gain.
constexpr float kGlideMs = 15.0f;
constexpr float kQExponent = 0.35355339059327373f; // 2^-1.5, rounded to single precision

// Looked up by the BandShape value, so the order must match that enum. These texts have no spaces,
// unlike the display names in kBandShapeVariants: index 3 gives "LowCut" here and "Low Cut" there.
constexpr std::array<std::string_view, 7> kShapeVariantNames{
    "Bell", "LowShelf", "HighShelf", "LowCut", "HighCut", "Notch", "BandPass"};

// In Hz, at band number minus one. Each value must stay within the 20 to 20000 range that
// BandParams gives the frequency.
constexpr std::array<float, kBandCount> kDefaultFrequencies{60.0f,   150.0f,  400.0f,   1000.0f,
                                                            2500.0f, 5000.0f, 10000.0f, 16000.0f};

std::string band_name(int n, std::string_view what) {
    return "Band " + std::to_string(n) + " " + std::string(what);
}

// Common form of the decibel parameters: a linear range and the " dB" unit. The glide time follows
// from the style, so an unsmoothed parameter gets 0 ms and callers cannot pass a mismatched pair.
FloatParameter db_param(std::string name, float lo, float hi, float def, float step,
                        Formatter formatter, SmoothingStyle smoothing) {
    return FloatParameter(FloatParamConfig{
        .name = std::move(name),
        .default_value = def,
        .range = FloatRange::linear(lo, hi),
        .step = step,
        .unit = " dB",
        .formatter = formatter,
        .smoothing = smoothing,
        .smoothing_ms = smoothing == SmoothingStyle::none ? 0.0f : kGlideMs,
    });
}

} // namespace

std::string_view shape_variant_name(int32_t shape_index) {
    // The check comes before the cast to std::size_t, where -1 would turn into a huge index. Both
    // -1 and 7 give an empty view.
    if (shape_index < 0 || shape_index >= static_cast<int32_t>(kShapeVariantNames.size()))
        return {};
    return kShapeVariantNames[static_cast<std::size_t>(shape_index)];
}

void shape_variant_name(int32_t shape_index, std::string& sink) {
    // An index out of range appends nothing and leaves the sink as it was.
    sink += shape_variant_name(shape_index);
}

float default_band_frequency(int band_number) {
    // A number outside 1..8 falls back to the first band's 60 Hz rather than reading past the
    // table.
    if (band_number < 1 || band_number > kBandCount)
        return kDefaultFrequencies[0];
    return kDefaultFrequencies[static_cast<std::size_t>(band_number - 1)];
}

// Frequency and Q glide logarithmically, which their ranges allow because both stay above zero
// (from 20 Hz and 0.2). Gain is already in decibels and crosses zero, so it glides linearly. The
// dynamic range and threshold have no smoothing. A new band is disabled, with 0 dB of gain and of
// dynamic range.
BandParams::BandParams(int n)
    : en(band_name(n, "Enabled"), false), freq(FloatParamConfig{
                                              .name = band_name(n, "Freq"),
                                              .default_value = default_band_frequency(n),
                                              .range = FloatRange::skewed(20.0f, 20000.0f, 0.25f),
                                              .step = 0.0f,
                                              .unit = " Hz",
                                              .formatter = hz_or_khz_formatter(1),
                                              .smoothing = SmoothingStyle::logarithmic,
                                              .smoothing_ms = kGlideMs,
                                          }),
      gain(db_param(band_name(n, "Gain"), -18.0f, 18.0f, 0.0f, 0.0f, fixed_decimals_formatter(1),
                    SmoothingStyle::linear)),
      q(FloatParamConfig{
          .name = band_name(n, "Q"),
          .default_value = 1.0f,
          .range = FloatRange::skewed(0.2f, 16.0f, kQExponent),
          .step = 0.0f,
          .unit = "",
          .formatter = fixed_decimals_formatter(2),
          .smoothing = SmoothingStyle::logarithmic,
          .smoothing_ms = kGlideMs,
      }),
      shape(band_name(n, "Shape"), kBandShapeVariants, static_cast<int32_t>(BandShape::Bell)),
      mode(band_name(n, "Mode"), kStereoModeVariants, static_cast<int32_t>(StereoMode::Stereo)),
      slope(band_name(n, "Slope"), kBandSlopeVariants, static_cast<int32_t>(BandSlope::Slope12Db)),
      dyn(db_param(band_name(n, "Dyn Range"), -18.0f, 18.0f, 0.0f, 0.0f,
                   fixed_decimals_formatter(1), SmoothingStyle::none)),
      thresh(db_param(band_name(n, "Dyn Thresh"), -48.0f, 0.0f, -18.0f, 0.5f, Formatter{},
                      SmoothingStyle::none)),
      solo(band_name(n, "Solo"), false),
      split(band_name(n, "Split"), kSplitModeVariants, static_cast<int32_t>(SplitMode::Normal)) {}

// BandParams has no default constructor, so each band is written out with its number. Raising
// kBandCount without adding a band here does not compile.
EqParams::EqParams()
    : editor_state(std::make_shared<EditorWindowState>()), bands{BandParams(1), BandParams(2),
                                                                 BandParams(3), BandParams(4),
                                                                 BandParams(5), BandParams(6),
                                                                 BandParams(7), BandParams(8)},
      out_gain(
          db_param("Output Gain", -18.0f, 18.0f, 0.0f, 0.1f, Formatter{}, SmoothingStyle::linear)),
      bypass("Bypass", false) {}

std::shared_ptr<EqParams> construct_params() {
    return std::make_shared<EqParams>();
}

// The order of these calls is the order within each band's block, so moving one shifts the
// positions of its neighbours in every band.
std::vector<ParamEntry> list_band_block(BandParams& b) {
    std::vector<ParamEntry> entries;
    entries.reserve(kBandParamCount);
    entries.push_back(make_entry("en", b.en));
    entries.push_back(make_entry("freq", b.freq));
    entries.push_back(make_entry("gain", b.gain));
    entries.push_back(make_entry("q", b.q));
    entries.push_back(make_entry("shape", b.shape));
    entries.push_back(make_entry("mode", b.mode));
    entries.push_back(make_entry("slope", b.slope));
    entries.push_back(make_entry("dyn", b.dyn));
    entries.push_back(make_entry("thresh", b.thresh));
    entries.push_back(make_entry("solo", b.solo));
    entries.push_back(make_entry("split", b.split));
    return entries;
}

// Turns "freq" of band 3 into id "freq_3" in group "Band 3". The group text must match the unit
// names built in eq_vst3_units, or a band parameter no longer finds its VST3 unit.
ParamEntry qualify_band_parameter(ParamEntry entry, int band_number) {
    entry.id += "_" + std::to_string(band_number);
    entry.group = "Band " + std::to_string(band_number);
    return entry;
}

std::vector<ParamEntry> list_band_parameters(EqParams& params) {
    std::vector<ParamEntry> entries;
    entries.reserve(kBandCount * kBandParamCount);
    // Blocks follow one another without gaps, so a field at position k of band n lands at (n - 1)
    // * 11 + k: Q, at position 3, of band 3 is entry 25.
    for (std::size_t i = 0; i < params.bands.size(); ++i)
        for (ParamEntry& e : list_band_block(params.bands[i]))
            entries.push_back(qualify_band_parameter(std::move(e), static_cast<int>(i) + 1));
    return entries;
}

std::vector<ParamEntry> list_parameters(EqParams& params) {
    std::vector<ParamEntry> entries = list_band_parameters(params);
    // These two follow the 88 band entries, at positions 88 and 89, and keep the bare id because
    // no band number qualifies them.
    entries.push_back(make_entry("out_gain", params.out_gain));
    entries.push_back(make_entry("bypass", params.bypass));
    return entries;
}

ParamListing make_param_listing(const std::shared_ptr<EqParams>& params) {
    return ParamListing(list_parameters(*params), params);
}

} // namespace pv
