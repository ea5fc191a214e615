#pragma once
// A private X server for window tests: Xvfb on a free display number (it picks one and tells us
// through -displayfd), DISPLAY pointed at it, stopped when the test binary ends.

#include <string>
#include <sys/types.h>

namespace pv::test {

class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

} // namespace pv::test
