#pragma once
// The ordered parameter listing that an instance indexes once at creation and that both host
// wrappers, the state document and the editor plumbing walk.
// Threads: built on the main thread, immutable afterwards; every lookup is const and
// allocation-free, so `find` may run on the audio thread for each host event.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/params/bool_param.h"
#include "framework/params/enum_param.h"
#include "framework/params/float_param.h"
#include "framework/params/parameter.h"

namespace pv {

struct ParamEntry {
    std::string id;             // string id, such as "freq_1"
    ParamKind kind;             // equals param->kind()
    Parameter* param = nullptr; // owned by the parameter set
    std::string group;          // such as "Band 1"; empty for ungrouped parameters

    FloatParameter* as_float() const;
    BoolParameter* as_bool() const;
    EnumParameter* as_enum() const;
};

ParamEntry make_entry(std::string id, FloatParameter& p, std::string group = {});
ParamEntry make_entry(std::string id, BoolParameter& p, std::string group = {});
ParamEntry make_entry(std::string id, EnumParameter& p, std::string group = {});

class ParamListing {
public:
    // `owner` keeps the parameters alive for as long as the listing lives. Entries keep their
    // order; hashes (param_hash of the ids) must be distinct.
    explicit ParamListing(std::vector<ParamEntry> entries, std::shared_ptr<const void> owner = {});

    std::size_t size() const { return entries_.size(); }
    const ParamEntry& operator[](std::size_t index) const { return entries_[index]; }
    std::span<const ParamEntry> entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // param_hash of the entry at `index`.
    uint32_t hash_at(std::size_t index) const { return hashes_[index]; }

    // Lookup by numeric id: binary search, allocation-free; nullptr for an unknown id.
    const ParamEntry* find(uint32_t hash) const;
    // Position of an id in the listing, or -1.
    std::ptrdiff_t index_of(uint32_t hash) const;
    // Lookup by string id (linear; not for the audio thread).
    const ParamEntry* find_id(std::string_view id) const;

    // False when two ids share a hash (the later entry is then unreachable by hash).
    bool hashes_distinct() const { return distinct_; }

private:
    std::vector<ParamEntry> entries_;
    std::vector<uint32_t> hashes_;           // by listing position
    std::vector<uint32_t> sorted_hashes_;    // ascending
    std::vector<uint32_t> sorted_positions_; // listing position of sorted_hashes_[i]
    std::shared_ptr<const void> owner_;
    bool distinct_ = true;
};

} // namespace pv
