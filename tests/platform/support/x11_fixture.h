#pragma once
// A parent window of the test's own on the private X server, and screenshots of it.

#include "tests/platform/support/xvfb.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pv::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // row-major, 3 bytes per pixel
    Rgb at(int x, int y) const;
    bool write_png(const std::string& path) const;
};

// The X server is started once per test binary (each test runs as its own process under CTest).
Xvfb& xvfb();

class X11Parent {
public:
    X11Parent(int width, int height);
    ~X11Parent();
    X11Parent(const X11Parent&) = delete;
    X11Parent& operator=(const X11Parent&) = delete;

    bool ok() const { return display_ != nullptr && window_ != 0; }
    unsigned long window() const { return window_; }
    // Reads back what the server shows in the parent window (children included).
    Image screenshot() const;
    // Destroys the parent window (and with it the editor's child) as a careless host would.
    void destroy_window();
    // Sends a synthetic pointer or key event to `window` (pixels, relative to it).
    void send_motion(unsigned long window, int x, int y) const;
    void send_button(unsigned long window, int x, int y, unsigned button, bool press) const;
    void send_key(unsigned long window, unsigned long keysym, bool press) const;
    // The newest child window of the parent (the editor's, once a plug-in embedded it), or 0.
    unsigned long child_window() const;
    // Size of a window as the server has it.
    bool window_size(unsigned long window, int* width, int* height) const;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

// Where screenshots are kept: the working directory, which under CTest is the test's build
// directory (a CI artefact).
std::string artefact_path(const std::string& name);

} // namespace pv::test
