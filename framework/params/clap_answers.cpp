/*
 * Answers parameter queries by finding the entry in the listing, asking the parameter in
 * normalized units and scaling the result to CLAP units. Floats and bools use the same 0..1 range
 * in both, while enums use their index as the CLAP value. The lookups take either a position or an
 * id, and a failed one returns before a parameter is touched.
 */
#include "framework/params/clap_answers.h"

#include <cmath>

#include "framework/params/param_hash.h"

namespace pv {

double clap_max_value(const Parameter& p) {
    return p.kind() == ParamKind::enum_param ? static_cast<double>(p.step_count()) : 1.0;
}

float clap_to_normalized(const Parameter& p, double value) {
    // With four variants the maximum is 3, so a CLAP value of 2 becomes about 0.667.
    return static_cast<float>(value / clap_max_value(p));
}

double clap_of_normalized(const Parameter& p, float normalized) {
    // In single precision, so that index / (k - 1) * (k - 1) gives the index back exactly.
    return static_cast<double>(normalized * static_cast<float>(clap_max_value(p)));
}

std::optional<ClapParamInfo> clap_param_info(const ParamListing& listing, uint32_t index) {
    if (index >= listing.size())
        return std::nullopt;
    const ParamEntry& e = listing[index];
    const Parameter& p = *e.param;
    ClapParamInfo info;
    // This id, not the index, is what the functions below look up.
    info.id = listing.hash_at(index);
    info.flags = kClapParamIsAutomatable | kClapParamIsModulatable;
    if (e.kind != ParamKind::float_param)
        info.flags |= kClapParamIsStepped;
    info.name = p.name();
    info.module = e.group;
    info.min_value = 0.0;
    info.max_value = clap_max_value(p);
    // With five variants and default index 2, the normalized default 0.5 times 4 gives 2.
    info.default_value = clap_of_normalized(p, p.default_normalized());
    return info;
}

std::optional<double> clap_param_value(const ParamListing& listing, uint32_t id) {
    const ParamEntry* e = listing.find(id);
    if (e == nullptr)
        return std::nullopt;
    return clap_of_normalized(*e->param, e->param->normalized());
}

bool clap_value_to_text(const ParamListing& listing, uint32_t id, double value, char* display,
                        std::size_t size) {
    const ParamEntry* e = listing.find(id);
    if (e == nullptr || display == nullptr || size == 0)
        return false;
    copy_text(e->param->text_with_unit(clap_to_normalized(*e->param, value)), display, size);
    return true;
}

std::optional<double> clap_text_to_value(const ParamListing& listing, uint32_t id,
                                         std::string_view text) {
    const ParamEntry* e = listing.find(id);
    if (e == nullptr)
        return std::nullopt;
    const std::optional<float> n = e->param->normalized_of_text(text);
    if (!n)
        return std::nullopt;
    // Goes back through the normalized value, so a typed variant name comes out as its index.
    return clap_of_normalized(*e->param, *n);
}

void copy_text(std::string_view text, char* dest, std::size_t size) {
    if (dest == nullptr || size == 0)
        return;
    // One byte is kept for the NUL; the zero-size test above stops `size - 1` from wrapping. A
    // two-byte character with size 2 starts at n = 1, steps back to 0 and gives an empty string.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // Step back over UTF-8 continuation bytes so a cut never splits a sequence.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            --n;
    text.copy(dest, n);
    // string_view::copy writes no terminator.
    dest[n] = '\0';
}

} // namespace pv
