#include "src/identity.h"

namespace pv {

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
