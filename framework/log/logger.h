#pragma once
// The framework's logger. The library's init (CLAP entry init, VST3 module entry) sets it up once;
// its target comes from PALVORIN_EQ_LOG (a file path; unset or unopenable: standard error).
// Any thread may log except the audio thread, whose only use is a fatal invariant failure.

#include <source_location>
#include <string>
#include <string_view>

namespace pv {

// Reads the target from the environment; later calls keep the first set-up. Always succeeds.
bool setup_logging();

void log_message(std::string_view message,
                 std::source_location where = std::source_location::current());

// An internal invariant failed: logs the thread name, the message and the source location,
// then ends the process.
[[noreturn]] void fatal_invariant(std::string_view message,
                                  std::source_location where = std::source_location::current());

// One log line as written: "[palvorin-eq] thread 'name' file:line: message".
std::string format_log_line(std::string_view thread_name, std::string_view message,
                            const std::source_location& where);

} // namespace pv

#define PV_INVARIANT(cond)                                                                         \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::pv::fatal_invariant("invariant failed: " #cond);                                     \
        }                                                                                          \
    } while (false)
