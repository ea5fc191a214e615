/*
 * Checks the text of a log line, the two targets the logger can write to, and the invariant macro
 * that logs before it aborts. The file target is configured in a child process through the
 * environment and read back by the parent, while the standard error case sets up and logs in this
 * process.
 */
#include "framework/log/logger.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Logger, LineNamesThreadSourceAndMessage) {
    const auto here = std::source_location::current();
    const std::string line = pv::format_log_line("audio", "ring overrun", here);
    EXPECT_EQ(line, "[palvorin-eq] thread 'audio' " + std::string(here.file_name()) + ":" +
                        std::to_string(here.line()) + ": ring overrun");
}

// The target is read once per process, so the file case and the fatal case run in a child.
TEST(LoggerDeathTest, InvariantFailureLogsToTheConfiguredFileAndAborts) {
    // mkstemp replaces the X run in place, so this must be a writable array. Only the path is
    // passed on, hence the early close.
    char path[] = "/tmp/pv-log-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The empty pattern accepts whatever the child prints, so this proves only that it died; the
    // wording is checked in the file it leaves behind.
    EXPECT_DEATH(
        {
            setenv("PALVORIN_EQ_LOG", path, 1);
            pv::setup_logging();
            pthread_setname_np(pthread_self(), "pv-editor");
            pv::log_message("opened");
            PV_INVARIANT(1 + 1 == 3);
        },
        "");
    const std::string text = read_file(path);
    std::remove(path);
    EXPECT_NE(text.find("thread 'pv-editor'"), std::string::npos) << text;
    EXPECT_NE(text.find(": opened\n"), std::string::npos) << text;
    EXPECT_NE(text.find("logger_test.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("invariant failed: 1 + 1 == 3\n"), std::string::npos) << text;
}

TEST(Logger, SetupWithoutTargetWritesToStandardError) {
    unsetenv("PALVORIN_EQ_LOG");
    EXPECT_TRUE(pv::setup_logging());
    testing::internal::CaptureStderr();
    pv::log_message("to stderr");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(": to stderr\n"), std::string::npos) << err;
}

} // namespace
