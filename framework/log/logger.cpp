/*
 * Writes log lines to one shared target, a file or standard error, behind a mutex. Each line is
 * formatted with the calling thread's name and source location before the lock is taken, so only
 * the output itself is serialised.
 */
#include "framework/log/logger.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <pthread.h>

namespace pv {

namespace {

struct LogTarget {
    std::mutex mutex;
    std::once_flag once;
    std::FILE* file = nullptr; // null: standard error
};

// Built on first use, so logging also works during static initialisation; C++ makes this
// construction thread-safe.
LogTarget& target() {
    static LogTarget t;
    return t;
}

std::string current_thread_name() {
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0') {
        return "unnamed";
    }
    return name;
}

void write_line(const std::string& line) {
    LogTarget& t = target();
    // Held over both text and newline, so lines from different threads never mix.
    std::lock_guard<std::mutex> lock(t.mutex);
    std::FILE* out = t.file != nullptr ? t.file : stderr;
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    // std::abort need not flush stdio buffers, so without this the line from fatal_invariant could
    // be lost.
    std::fflush(out);
}

} // namespace

bool setup_logging() {
    LogTarget& t = target();
    // A failed open leaves `file` null and still uses up the flag, so it is not retried.
    std::call_once(t.once, [&t] {
        const char* path = std::getenv("PALVORIN_EQ_LOG");
        if (path != nullptr && path[0] != '\0') {
            // Appending keeps the lines of earlier sessions and of other instances in the host.
            t.file = std::fopen(path, "a");
        }
    });
    return true;
}

std::string format_log_line(std::string_view thread_name, std::string_view message,
                            const std::source_location& where) {
    std::string line = "[palvorin-eq] thread '";
    line.append(thread_name);
    line.append("' ");
    line.append(where.file_name());
    line.push_back(':');
    line.append(std::to_string(where.line()));
    line.append(": ");
    line.append(message);
    return line;
}

void log_message(std::string_view message, std::source_location where) {
    write_line(format_log_line(current_thread_name(), message, where));
}

void fatal_invariant(std::string_view message, std::source_location where) {
    log_message(message, where);
    std::abort();
}

} // namespace pv
