#pragma once
// What hosts learn about the plug-in outside the audio, parameter and state paths: the identity
// shared by the CLAP descriptor and the VST3 factory, and the audio-port layouts.

#include <array>
#include <cstdint>
#include <string_view>

namespace pv {

inline constexpr std::string_view PLUGIN_NAME = "Palvorin EQ";
inline constexpr std::string_view PLUGIN_VENDOR = "Palvorin";
inline constexpr std::string_view PLUGIN_VERSION = "1.2.0";
inline constexpr std::string_view PLUGIN_DESCRIPTION =
    "Parametric & dynamic equalizer with live FFT spectrum and per-band Mid/Side";
inline constexpr std::array<std::string_view, 3> CLAP_FEATURES = {"audio-effect", "stereo",
                                                                  "equalizer"};

// Projects store the class id; it is these 16 ASCII bytes exactly, never a parsed UID text.
inline constexpr std::array<char, 16> VST3_CLASS_ID = {'v', 'l', 'a', 'P', 'r', 'o', 'n', 'i',
                                                       'E', 'Q', '0', '0', '0', '0', '0', '1'};
inline constexpr std::string_view VST3_CATEGORY = "Audio Module Class";
inline constexpr std::array<std::string_view, 2> VST3_SUBCATEGORIES = {"Fx", "EQ"};
inline constexpr std::string_view VST3_SDK_VERSION = "VST 3.6.14";
inline constexpr int32_t VST3_CLASS_FLAGS = 2;          // kSimpleModeSupported
inline constexpr int32_t VST3_CARDINALITY = 0x7FFFFFFF; // kManyInstances
inline constexpr int32_t VST3_FACTORY_FLAGS = 16;       // kUnicode

// Settings of the build (CMake cache: PV_CLAP_ID, PV_WEB_URL, PV_EMAIL).
std::string_view clap_plugin_id();
std::string_view web_url(); // also the manual and support address
std::string_view vendor_email();

struct AudioPortLayout {
    uint32_t main_input_channels;
    uint32_t main_output_channels;
};

inline constexpr std::array<AudioPortLayout, 2> SUPPORTED_PORT_LAYOUTS = {{{2, 2}, {1, 1}}};

// The configuration name and the CLAP port type follow from the channel count alone.
constexpr std::string_view layout_name(const AudioPortLayout& layout) {
    return layout.main_output_channels == 1 ? "Mono" : "Stereo";
}
constexpr std::string_view port_type(uint32_t channels) {
    return channels == 1 ? "mono" : "stereo";
}

inline constexpr std::string_view INPUT_PORT_NAME = "Input";
inline constexpr std::string_view OUTPUT_PORT_NAME = "Output";

} // namespace pv
