#include "tests/platform/support/x11_fixture.h"

#include <filesystem>
#include <ostream>
#include <stb/stb_image_write.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pv::test {

// Lets a failed colour comparison print its channels; they are ints, so they come out as numbers
// and not as characters.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb Image::at(int x, int y) const {
    // Outside the image every channel is -1, which no stored byte can give, so a probe that misses
    // cannot match a real colour.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {-1, -1, -1};
    // Three bytes per pixel: in an image 300 wide, (2, 1) starts at (1 * 300 + 2) * 3 = 906.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool Image::write_png(const std::string& path) const {
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

Xvfb& xvfb() {
    static Xvfb server;
    // One GLX connection held to the end keeps Mesa's driver loaded, so that the allocations it
    // keeps for the process's life are attributed to it (and suppressed) in the leak check.
    static Display* keeper = [] {
        Display* d = server.ok() ? XOpenDisplay(server.display().c_str()) : nullptr;
        if (d) {
            int n = 0;
            const int attrs[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, 0};
            if (GLXFBConfig* c = glXChooseFBConfig(d, DefaultScreen(d), attrs, &n))
                XFree(c);
        }
        return d;
    }();
    (void)keeper;
    return server;
}

X11Parent::X11Parent(int width, int height) {
    // Both early returns leave display_ null, which ok() reports and the destructor accepts.
    if (!xvfb().ok())
        return;
    Display* d = XOpenDisplay(xvfb().display().c_str());
    if (!d)
        return;
    display_ = d;
    const int screen = DefaultScreen(d);
    // A magenta background, which no editor colour is, shows any part the child leaves bare.
    window_ = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, 0xFF00FF);
    XMapWindow(d, window_);
    XSync(d, False);
}

X11Parent::~X11Parent() {
    auto* d = static_cast<Display*>(display_);
    if (!d)
        return;
    if (window_)
        XDestroyWindow(d, window_);
    XCloseDisplay(d);
}

bool X11Parent::window_size(unsigned long window, int* width, int* height) const {
    auto* d = static_cast<Display*>(display_);
    XWindowAttributes attrs{};
    XSync(d, False);
    if (!XGetWindowAttributes(d, window, &attrs))
        return false;
    *width = attrs.width;
    *height = attrs.height;
    return true;
}

unsigned long X11Parent::child_window() const {
    auto* d = static_cast<Display*>(display_);
    if (!d || !window_)
        return 0;
    XSync(d, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window_, &root, &parent, &children, &count))
        return 0;
    // Children come bottom to top in stacking order: the last one is the newest mapped.
    const unsigned long child = count > 0 ? children[count - 1] : 0;
    if (children)
        XFree(children);
    return child;
}

void X11Parent::destroy_window() {
    auto* d = static_cast<Display*>(display_);
    if (d && window_) {
        XDestroyWindow(d, window_);
        XSync(d, False);
        // Zero makes ok() false and keeps the destructor from destroying the window a second time;
        // the connection itself stays open.
        window_ = 0;
    }
}

void X11Parent::send_motion(unsigned long window, int x, int y) const {
    auto* d = static_cast<Display*>(display_);
    XEvent ev{};
    ev.xmotion.type = MotionNotify;
    ev.xmotion.display = d;
    ev.xmotion.window = window;
    ev.xmotion.x = x;
    ev.xmotion.y = y;
    ev.xmotion.same_screen = True;
    // With propagation on, the server tries the ancestors if no client selected motion here. The
    // XSync waits for the server to take the event, not for the receiver to handle it.
    XSendEvent(d, window, True, PointerMotionMask, &ev);
    XSync(d, False);
}

void X11Parent::send_button(unsigned long window, int x, int y, unsigned button, bool press) const {
    auto* d = static_cast<Display*>(display_);
    XEvent ev{};
    ev.xbutton.type = press ? ButtonPress : ButtonRelease;
    ev.xbutton.display = d;
    ev.xbutton.window = window;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = button;
    // In X the state field describes the buttons just before the event: none for a press, button 1
    // held for a release.
    ev.xbutton.state = press ? 0 : Button1Mask;
    ev.xbutton.same_screen = True;
    XSendEvent(d, window, True, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    XSync(d, False);
}

void X11Parent::send_key(unsigned long window, unsigned long keysym, bool press) const {
    auto* d = static_cast<Display*>(display_);
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = d;
    ev.xkey.window = window;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.keycode = XKeysymToKeycode(d, keysym);
    ev.xkey.same_screen = True;
    XSendEvent(d, window, True, press ? KeyPressMask : KeyReleaseMask, &ev);
    XSync(d, False);
}

Image X11Parent::screenshot() const {
    auto* d = static_cast<Display*>(display_);
    Image img;
    XSync(d, False);
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, window_, &attrs))
        return img;
    // With IncludeInferiors-like semantics the parent's image holds what its children show.
    XImage* x = XGetImage(d, window_, 0, 0, static_cast<unsigned>(attrs.width),
                          static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!x)
        return img;
    // The size is set only once the pixels have been fetched, so a failed read returns an empty
    // image.
    img.width = attrs.width;
    img.height = attrs.height;
    img.rgb.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 3);
    for (int y = 0; y < img.height; ++y)
        for (int xx = 0; xx < img.width; ++xx) {
            const unsigned long p = XGetPixel(x, xx, y);
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                              static_cast<size_t>(xx)) *
                             3;
            // The shifts expect 8 bits per channel with red on top: the background 0xFF00FF gives
            // 255, 0, 255.
            img.rgb[i] = static_cast<uint8_t>((p & x->red_mask) >> 16);
            img.rgb[i + 1] = static_cast<uint8_t>((p & x->green_mask) >> 8);
            img.rgb[i + 2] = static_cast<uint8_t>(p & x->blue_mask);
        }
    XDestroyImage(x);
    return img;
}

std::string artefact_path(const std::string& name) {
    // CTest runs each test in its folder's build directory.
    return (std::filesystem::current_path() / name).string();
}

} // namespace pv::test
