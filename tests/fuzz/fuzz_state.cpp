// libFuzzer target: reading and applying state documents, bare and behind a CLAP length prefix.
// Beyond "no crash": an unreadable document changes nothing, and whatever a load leaves behind
// saves to a document that loads again to the same state.
#include "framework/state/state_stream.h"
#include "src/saved_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Instance {
    std::shared_ptr<pv::EqParams> params = pv::construct_params();
    pv::ParamListing listing = pv::make_param_listing(params);

    std::string save() {
        auto doc = pv::write_state_json(*params, listing.entries());
        if (!doc)
            std::abort();
        return *doc;
    }
    bool load(std::string_view text) {
        return pv::load_state_json(*params, listing.entries(), text);
    }
};

// Reused across inputs: every save names all parameters and the editor size, so loading one
// puts an instance wholly into that state.
Instance& loaded() {
    static Instance a;
    return a;
}
Instance& reloaded() {
    static Instance b;
    return b;
}
const std::string& default_document() {
    static const std::string doc = Instance().save();
    return doc;
}

void check_load(std::string_view text) {
    Instance& a = loaded();
    if (!a.load(text)) {
        if (a.save() != default_document())
            std::abort(); // an unreadable document changed something
        return;
    }
    const std::string after = a.save();
    Instance& b = reloaded();
    if (!b.load(after) || b.save() != after)
        std::abort(); // the plug-in could not read back its own project
    if (!a.load(default_document()) || a.save() != default_document())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_load(input);

    // The same bytes as a CLAP stream that moves 1 to 8 bytes per call.
    const size_t per_call = size == 0 ? 1 : data[size - 1] % 8 + 1;
    size_t pos = 0;
    const auto bytes = pv::read_length_prefixed([&](void* out, uint64_t n) -> int64_t {
        const size_t k = std::min<uint64_t>({n, per_call, size - pos});
        std::memcpy(out, data + pos, k);
        pos += k;
        return static_cast<int64_t>(k);
    });
    if (bytes)
        check_load(*bytes);
    return 0;
}
