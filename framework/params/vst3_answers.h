#pragma once
// What VST3 hosts are told about parameters and units, as plain records over a listing. Texts
// are UTF-8 (the wrapper converts to UTF-16 and cuts to its fields); result codes are ours and
// the wrapper maps them to kResultOk / kResultFalse / kInvalidArgument.
// Threads: info and texts: main thread (they allocate); the number conversions are
// allocation-free.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/params/listing.h"

namespace pv {

enum class Vst3Result : uint8_t { ok, result_false, invalid_argument };

inline constexpr int32_t kVst3CanAutomate = 1 << 0;
inline constexpr int32_t kVst3RootUnitId = 0;
inline constexpr int32_t kVst3NoProgramListId = -1;

struct Vst3UnitInfo {
    int32_t id = 0;
    int32_t parent_id = kVst3RootUnitId;
    std::string name; // UTF-8
    int32_t program_list_id = kVst3NoProgramListId;
};

struct Vst3ParamInfo {
    uint32_t id = 0;
    std::string title;       // UTF-8; at most 127 UTF-16 units reach the host
    std::string short_title; // the same as title
    std::string units;       // " Hz", " dB"; empty for bool and enum parameters
    int32_t step_count = 0;
    double default_normalized = 0.0;
    int32_t unit_id = kVst3RootUnitId;
    int32_t flags = kVst3CanAutomate;
};

// The unit of a parameter: the unit whose name equals the entry's group, else the root unit.
int32_t vst3_unit_of(const ParamEntry& entry, std::span<const Vst3UnitInfo> units);

// invalid_argument for an index below 0 or at or beyond the count.
Vst3Result vst3_param_info(const ParamListing& listing, std::span<const Vst3UnitInfo> units,
                           int32_t index, Vst3ParamInfo& out);
Vst3Result vst3_unit_info(std::span<const Vst3UnitInfo> units, int32_t index, Vst3UnitInfo& out);
// The text without unit of a normalized value; invalid_argument for an unknown id.
Vst3Result vst3_string_by_value(const ParamListing& listing, uint32_t id, double normalized,
                                std::string& out);
// The normalized value of a typed text: invalid_argument for an unknown id, result_false for a
// refused text (out unchanged).
Vst3Result vst3_value_by_string(const ParamListing& listing, uint32_t id, std::string_view text,
                                double& out);
// Plain value for floats, index for enums, the value itself for bools; unknown id: the value.
double vst3_normalized_to_plain(const ParamListing& listing, uint32_t id, double normalized);
// The inverse; unknown id: the value passed in.
double vst3_plain_to_normalized(const ParamListing& listing, uint32_t id, double plain);
// Current normalized value; 0.5 for an unknown id.
double vst3_normalized_value(const ParamListing& listing, uint32_t id);

} // namespace pv
