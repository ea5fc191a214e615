#include "src/identity.h"

namespace pv {

// The build settings must fit the VST3 fields that carry them, terminator included.
static_assert(sizeof(PV_WEB_URL) <= 256, "PV_WEB_URL is longer than 255 bytes");
static_assert(sizeof(PV_EMAIL) <= 128, "PV_EMAIL is longer than 127 bytes");

std::string_view clap_plugin_id() {
    return PV_CLAP_ID;
}
std::string_view web_url() {
    return PV_WEB_URL;
}
std::string_view vendor_email() {
    return PV_EMAIL;
}

} // namespace pv
