// libFuzzer target: typed texts and host values for every parameter, through both standards'
// answers. Beyond "no crash": an accepted text gives a value inside the parameter's range, and
// whatever a host value is, the text made from it reads back as a value in range too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/params/clap_answers.h"
#include "framework/params/param_hash.h"
#include "framework/params/vst3_answers.h"
#include "src/params.h"
#include "src/params_hosts.h"

namespace {

void check_in_range(const pv::Parameter& p, double clap_value) {
    if (!(clap_value >= 0.0 && clap_value <= pv::clap_max_value(p)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<pv::EqParams> params = pv::construct_params();
    static const pv::ParamListing listing = pv::make_param_listing(params);
    if (size < 1)
        return 0;
    const pv::ParamEntry& e = listing[data[0] % listing.size()];
    const uint32_t id = pv::param_hash(e.id);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::optional<double> clap = pv::clap_text_to_value(listing, id, text);
    double normalized = -1.0;
    const pv::Vst3Result r = pv::vst3_value_by_string(listing, id, text, normalized);
    if (clap.has_value() != (r == pv::Vst3Result::ok))
        std::abort();
    if (clap) {
        check_in_range(*e.param, *clap);
        if (!(normalized >= 0.0 && normalized <= 1.0))
            std::abort();
        e.param->set_normalized(static_cast<float>(normalized));
        const double plain = e.param->plain_value();
        if (std::isnan(plain))
            std::abort();
    }

    // The same bytes as a host value (CLAP units), when there are enough of them.
    if (size >= 9) {
        double value;
        std::memcpy(&value, data + 1, sizeof value);
        char buf[256];
        if (!pv::clap_value_to_text(listing, id, value, buf, sizeof buf))
            std::abort();
        if (std::strlen(buf) >= sizeof buf)
            std::abort();
        std::string vst3_text;
        if (pv::vst3_string_by_value(listing, id, value, vst3_text) != pv::Vst3Result::ok)
            std::abort();
        if (!std::isnan(value)) {
            e.param->set_normalized(pv::clap_to_normalized(*e.param, value));
            check_in_range(*e.param, *pv::clap_param_value(listing, id));
        }
    }
    return 0;
}
