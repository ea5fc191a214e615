/*
 * Builds a hash index beside the entries once, in the constructor, and answers lookups from it
 * without changing the entries' order. A numeric id is searched in the sorted hashes, and the slot
 * found there leads through a parallel array of positions back to the entry.
 */
#include "framework/params/listing.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "framework/params/param_hash.h"

namespace pv {

// The downcast is unchecked and relies on kind matching the object, which the make_entry overloads
// ensure by taking the kind from the argument's type.
FloatParameter* ParamEntry::as_float() const {
    return kind == ParamKind::float_param ? static_cast<FloatParameter*>(param) : nullptr;
}
BoolParameter* ParamEntry::as_bool() const {
    return kind == ParamKind::bool_param ? static_cast<BoolParameter*>(param) : nullptr;
}
EnumParameter* ParamEntry::as_enum() const {
    return kind == ParamKind::enum_param ? static_cast<EnumParameter*>(param) : nullptr;
}

ParamEntry make_entry(std::string id, FloatParameter& p, std::string group) {
    return {std::move(id), ParamKind::float_param, &p, std::move(group)};
}
ParamEntry make_entry(std::string id, BoolParameter& p, std::string group) {
    return {std::move(id), ParamKind::bool_param, &p, std::move(group)};
}
ParamEntry make_entry(std::string id, EnumParameter& p, std::string group) {
    return {std::move(id), ParamKind::enum_param, &p, std::move(group)};
}

ParamListing::ParamListing(std::vector<ParamEntry> entries, std::shared_ptr<const void> owner)
    : entries_(std::move(entries)), owner_(std::move(owner)) {
    hashes_.reserve(entries_.size());
    for (const ParamEntry& e : entries_)
        hashes_.push_back(param_hash(e.id));
    // Positions are sorted instead of entries: hashes 30, 10, 20 give positions 1, 2, 0, so
    // index_of(20) finds slot 1 and returns position 2.
    sorted_positions_.resize(entries_.size());
    std::iota(sorted_positions_.begin(), sorted_positions_.end(), 0u);
    // Stable, so that of two entries sharing a hash the earlier one is found.
    std::stable_sort(sorted_positions_.begin(), sorted_positions_.end(),
                     [this](uint32_t a, uint32_t b) { return hashes_[a] < hashes_[b]; });
    sorted_hashes_.reserve(entries_.size());
    for (uint32_t pos : sorted_positions_)
        sorted_hashes_.push_back(hashes_[pos]);
    // Sorting puts equal hashes side by side, so comparing neighbours is enough to find a
    // duplicate.
    distinct_ =
        std::adjacent_find(sorted_hashes_.begin(), sorted_hashes_.end()) == sorted_hashes_.end();
}

std::ptrdiff_t ParamListing::index_of(uint32_t hash) const {
    const auto it = std::lower_bound(sorted_hashes_.begin(), sorted_hashes_.end(), hash);
    if (it == sorted_hashes_.end() || *it != hash)
        return -1;
    return sorted_positions_[static_cast<std::size_t>(it - sorted_hashes_.begin())];
}

const ParamEntry* ParamListing::find(uint32_t hash) const {
    const std::ptrdiff_t i = index_of(hash);
    // Points into entries_, so the result must not outlive the listing.
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)];
}

const ParamEntry* ParamListing::find_id(std::string_view id) const {
    for (const ParamEntry& e : entries_)
        if (e.id == id)
            return &e;
    return nullptr;
}

} // namespace pv
