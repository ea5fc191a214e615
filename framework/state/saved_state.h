#pragma once
// The saved state document that hosts keep in their projects: built afresh for each save, read
// afresh from each load, never kept afterwards.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace pv {

// One parameter's stored value; the alternative's order matches `SavedParamKind`.
struct SavedParamValue {
    std::variant<float, int32_t, bool, std::string> value;

    static SavedParamValue f32(float v) { return {v}; }
    static SavedParamValue i32(int32_t v) { return {v}; }
    static SavedParamValue boolean(bool v) { return {v}; }
    static SavedParamValue string(std::string v) { return {std::move(v)}; }

    const float* as_f32() const { return std::get_if<float>(&value); }
    const int32_t* as_i32() const { return std::get_if<int32_t>(&value); }
    const bool* as_bool() const { return std::get_if<bool>(&value); }
    const std::string* as_string() const { return std::get_if<std::string>(&value); }

    friend bool operator==(const SavedParamValue&, const SavedParamValue&) = default;
};

// Persisted key -> JSON text. std::string orders by unsigned bytes, which is the document's order.
using PersistedFields = std::map<std::string, std::string>;

struct SavedState {
    std::string version;
    std::map<std::string, SavedParamValue> params;
    PersistedFields fields;

    friend bool operator==(const SavedState&, const SavedState&) = default;
};

} // namespace pv
