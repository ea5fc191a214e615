#pragma once
// How the test hosts load a plug-in library: RTLD_NOW | RTLD_LOCAL, as Linux hosts do, so the
// plug-in's symbols neither leak into the host nor are satisfied by it.

#include <dlfcn.h>

namespace pv::tools {

inline constexpr int PLUGIN_DLOPEN_FLAGS =
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer binds an atexit() inside the library (ImGui's OpenGL loader registers
    // one) to the end of the process rather than to dlclose; the library stays mapped so that
    // the handler still finds its code then.
    RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
    RTLD_NOW | RTLD_LOCAL;
#endif

} // namespace pv::tools
