#pragma once
// What CLAP hosts are told about parameters, as plain records over a listing. The CLAP wrapper
// copies these into the standard's structs and adds no logic of its own.
// Threads: info, texts: main thread (they allocate). clap_value, clap_to_normalized and
// clap_param: any thread, allocation-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/params/listing.h"

namespace pv {

// The standard's flag bits that we use (same values as the CLAP headers).
inline constexpr uint32_t kClapParamIsStepped = 1u << 0;
inline constexpr uint32_t kClapParamIsAutomatable = 1u << 5;
inline constexpr uint32_t kClapParamIsModulatable = 1u << 10;

struct ClapParamInfo {
    uint32_t id = 0;
    uint32_t flags = 0;
    std::string name;   // the wrapper cuts it to its field with copy_text
    std::string module; // the group text
    double min_value = 0.0;
    double max_value = 1.0;
    double default_value = 0.0;
};

// 1 for floats and bools, variant count - 1 for enums.
double clap_max_value(const Parameter& p);
// A CLAP value (0..max) as a normalized value; the parameter's mapping clamps it later.
float clap_to_normalized(const Parameter& p, double value);
// A normalized value as a CLAP value.
double clap_of_normalized(const Parameter& p, float normalized);

// nullopt for an index at or beyond the count.
std::optional<ClapParamInfo> clap_param_info(const ParamListing& listing, uint32_t index);
// The current value (modulation included) scaled to CLAP units; nullopt for an unknown id.
std::optional<double> clap_param_value(const ParamListing& listing, uint32_t id);
// Text with unit of a CLAP value, cut to `size - 1` bytes and NUL-terminated. False for an
// unknown id, a null buffer or a zero size.
bool clap_value_to_text(const ParamListing& listing, uint32_t id, double value, char* display,
                        std::size_t size);
// The CLAP value of a typed text; nullopt for an unknown id or a refused text.
std::optional<double> clap_text_to_value(const ParamListing& listing, uint32_t id,
                                         std::string_view text);

// Copies at most `size - 1` bytes of `text` and a NUL, never splitting a UTF-8 sequence.
// Nothing happens for a null `dest` or a zero size.
void copy_text(std::string_view text, char* dest, std::size_t size);

} // namespace pv
