#pragma once
// The library's init and exit, one pair for both standards: CLAP's entry init/deinit and VST3's
// module entry/exit (InitDll/ExitDll) call these. Main thread only.

namespace pv {

// Sets up the framework's logger. Always succeeds; hosts may call it more than once.
bool library_init();

// The last exit, with no instance left, releases what the library keeps for its lifetime.
void library_exit();

} // namespace pv
