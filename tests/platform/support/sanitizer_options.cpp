// Mesa's GLX and its driver keep a few allocations per connection for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libgallium\n";
}

// The leak check reaches dynamic thread-local blocks through each thread's vector of them, so
// the runtime need not track them by intercepting __tls_get_addr: that tracking keeps stale
// records of the blocks of libraries that the GL driver loads and unloads, and the leak check
// at exit then crashes on them.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
