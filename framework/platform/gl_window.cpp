/*
 * Embeds an OpenGL-drawn ImGui view in a host's X11 window over a display connection of its own.
 * Opening builds the connection, child window, GLX context, ImGui session and renderer in that
 * order, and the destructor takes down whatever part was reached. A pump turns waiting X events
 * into queued input in points, then decides whether a frame is due; a frame hands that queue to
 * the session, runs the caller's body, and draws and swaps the result. The host's X error handler,
 * GL context and ImGui context are borrowed around this work and put back by scope guards.
 */
#include "framework/platform/gl_window.h"

#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <cmath>
#include <cstring>
#include <imgui.h>

// Xlib and GLX last: their macros (None, Bool, Status, True) would clash with names above.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace pv::platform {

namespace {

// X errors go to a process-wide handler, which belongs to the host; ours is installed only
// around the calls that may fail and records instead of exiting.
int g_trapped_error = 0;
// Xlib ignores the return value. A later error overwrites an earlier one, which is enough because
// callers only test for nonzero.
int record_error(Display*, XErrorEvent* e) {
    g_trapped_error = e->error_code;
    return 0;
}
class ErrorTrap {
public:
    // The sync comes before the handler is swapped, so errors from earlier requests still reach
    // the previous handler and are not counted against the trapped calls.
    explicit ErrorTrap(Display* d) : display_(d) {
        XSync(display_, False);
        g_trapped_error = 0;
        previous_ = XSetErrorHandler(record_error);
    }
    // Errors arrive asynchronously. Without this sync, one caused inside the scope could turn up
    // after the host's handler is back, and Xlib's default handler ends the process.
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    // Requests are buffered and answered later, so the recorded code means something only after a
    // round trip to the server.
    bool failed() {
        XSync(display_, False);
        return g_trapped_error != 0;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// Restores whatever GL context the host had current on this thread.
class GlCurrent {
public:
    // The previous display, drawables and context are read in the initialiser list, before the
    // body replaces them.
    GlCurrent(Display* d, GLXDrawable w, GLXContext c)
        : prev_display_(glXGetCurrentDisplay()), prev_draw_(glXGetCurrentDrawable()),
          prev_read_(glXGetCurrentReadDrawable()), prev_context_(glXGetCurrentContext()),
          display_(d) {
        ok_ = glXMakeContextCurrent(d, w, w, c);
    }
    // With nothing current before, our context is released instead, so it does not stay bound to
    // the host's thread.
    ~GlCurrent() {
        if (prev_context_ && prev_display_)
            glXMakeContextCurrent(prev_display_, prev_draw_, prev_read_, prev_context_);
        else
            glXMakeContextCurrent(display_, 0, 0, nullptr);
    }
    bool ok() const { return ok_; }

private:
    Display* prev_display_;
    GLXDrawable prev_draw_;
    GLXDrawable prev_read_;
    GLXContext prev_context_;
    Display* display_;
    bool ok_ = false;
};

// Matches whole space-separated names, not substrings. Looking for "GLX_EXT_swap_control" in a
// list holding only "GLX_EXT_swap_control_tear" finds the text, but the next character is '_', so
// the search moves on and ends false. A null list has no extensions.
bool has_extension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

// Shift and Caps Lock change the keysym, so each letter is listed in both cases, and Shift+Tab
// usually arrives as XK_ISO_Left_Tab. A key not listed gives Unknown and can then reach ImGui only
// as text.
Key key_of(KeySym sym) {
    switch (sym) {
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return Key::Tab;
    case XK_Left:
    case XK_KP_Left:
        return Key::Left;
    case XK_Right:
    case XK_KP_Right:
        return Key::Right;
    case XK_Up:
    case XK_KP_Up:
        return Key::Up;
    case XK_Down:
    case XK_KP_Down:
        return Key::Down;
    case XK_Page_Up:
        return Key::PageUp;
    case XK_Page_Down:
        return Key::PageDown;
    case XK_Home:
        return Key::Home;
    case XK_End:
        return Key::End;
    case XK_Insert:
        return Key::Insert;
    case XK_Delete:
    case XK_KP_Delete:
        return Key::Delete;
    case XK_BackSpace:
        return Key::Backspace;
    case XK_space:
        return Key::Space;
    case XK_Return:
        return Key::Enter;
    case XK_Escape:
        return Key::Escape;
    case XK_KP_Enter:
        return Key::KeypadEnter;
    case XK_a:
    case XK_A:
        return Key::A;
    case XK_c:
    case XK_C:
        return Key::C;
    case XK_v:
    case XK_V:
        return Key::V;
    case XK_x:
    case XK_X:
        return Key::X;
    case XK_y:
    case XK_Y:
        return Key::Y;
    case XK_z:
    case XK_Z:
        return Key::Z;
    default:
        return Key::Unknown;
    }
}

// X reports the state as it was just before the event. Mod1 and Mod4 are Alt and Super by the
// usual keyboard mapping, not by the protocol.
Modifiers modifiers_of(unsigned int state) {
    Modifiers m;
    m.ctrl = state & ControlMask;
    m.shift = state & ShiftMask;
    m.alt = state & Mod1Mask;
    m.super = state & Mod4Mask;
    return m;
}

// The X font cursor for an ImGui cursor shape; 0 is the parent's (the default arrow).
unsigned int font_cursor_of(int shape) {
    switch (shape) {
    case ImGuiMouseCursor_TextInput:
        return XC_xterm;
    case ImGuiMouseCursor_ResizeAll:
        return XC_fleur;
    case ImGuiMouseCursor_ResizeNS:
        return XC_sb_v_double_arrow;
    case ImGuiMouseCursor_ResizeEW:
        return XC_sb_h_double_arrow;
    case ImGuiMouseCursor_ResizeNESW:
        return XC_bottom_left_corner;
    case ImGuiMouseCursor_ResizeNWSE:
        return XC_bottom_right_corner;
    case ImGuiMouseCursor_Hand:
        return XC_hand2;
    case ImGuiMouseCursor_NotAllowed:
        return XC_X_cursor;
    default:
        return 0;
    }
}

// A project file may carry any size; the window itself stays within what a framebuffer can
// hold without exhausting memory (the persisted size is left as it is).
constexpr double MAX_WINDOW_PIXELS = 8192.0;

// 900 points at scale 1.5 give 1350 pixels. The lower bound matters because X refuses a window
// with a zero side; clamping happens in double, before the cast, so a huge product cannot overflow
// the integer.
uint32_t to_pixels(uint32_t points, float scale) {
    const double px = std::round(static_cast<double>(points) * scale);
    return static_cast<uint32_t>(std::clamp(px, 1.0, MAX_WINDOW_PIXELS));
}

// The window's size in points, bounded like its pixels so that ImGui never lays out beyond the
// framebuffer.
uint32_t to_points(uint32_t points, float scale) {
    // At scale 1.5 the limit is floor(5461.33) = 5461 points, which to_pixels rounds from 8191.5
    // to 8192. The outer max keeps the clamp's bounds in order when the scale exceeds 8192.
    const double max_points = std::max(1.0, std::floor(MAX_WINDOW_PIXELS / scale));
    return static_cast<uint32_t>(std::clamp(static_cast<double>(points), 1.0, max_points));
}

} // namespace

// Keeps the Xlib and GLX types out of the header. A zero or null handle means "not created", which
// is what lets the destructor run on a half-opened window.
struct GlWindow::X11 {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    // Set once the ImGui backend has initialised; the destructor shuts the backend down only then.
    bool renderer_ready = false;
    bool destroyed = false; // the host destroyed its window, and ours with it
    // Matches a window with no cursor defined, so a first frame that wants the arrow sends nothing
    // to the server.
    int cursor_shape = ImGuiMouseCursor_Arrow;
    Cursor cursor = 0;
};

GlWindow::GlWindow() : x_(std::make_unique<X11>()) {}

// From the creation of w onwards, each early return lets its destructor release what exists so
// far. Guards declared later are destroyed before w, so their last sync still finds the display
// open.
std::unique_ptr<GlWindow> GlWindow::open(const Config& config, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<GlWindow> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (config.parent == 0)
        return fail("no parent window");
    // NaN fails the comparison and infinity fails isfinite; both become 1, as do zero and negative
    // scales. Later code divides by the scale without checking again.
    const float scale = config.scale > 0.f && std::isfinite(config.scale) ? config.scale : 1.f;

    std::unique_ptr<GlWindow> w(new GlWindow());
    w->scale_ = scale;
    w->width_ = to_points(config.width, scale);
    w->height_ = to_points(config.height, scale);
    X11& x = *w->x_;
    x.display = XOpenDisplay(nullptr);
    if (!x.display)
        return fail("cannot open the X display");

    int glx_major = 0, glx_minor = 0;
    // Framebuffer configurations and glXMakeContextCurrent, both used below, came with GLX 1.3.
    if (!glXQueryVersion(x.display, &glx_major, &glx_minor) || (glx_major == 1 && glx_minor < 3))
        return fail("GLX 1.3 is missing");

    const int fb_attribs[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE,
                              GLX_TRUE_COLOR,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DOUBLEBUFFER,
                              True,
                              0};
    const int screen = DefaultScreen(x.display);
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(x.display, screen, fb_attribs, &count);
    if (!configs || count == 0)
        return fail("no suitable GLX framebuffer configuration");
    GLXFBConfig fb = configs[0];
    // This frees the array only; the chosen configuration handle stays valid.
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(x.display, fb);
    if (!visual)
        return fail("no visual for the GLX configuration");

    {
        ErrorTrap trap(x.display);
        // The chosen visual may differ from the parent's. Such a child needs its own colormap and
        // an explicit border pixel, because inheriting either from the parent would end in a
        // BadMatch error.
        x.colormap = XCreateColormap(x.display, static_cast<Window>(config.parent), visual->visual,
                                     AllocNone);
        XSetWindowAttributes attrs{};
        attrs.colormap = x.colormap;
        attrs.border_pixel = 0;
        attrs.background_pixmap = 0; // None: no flicker of a server-drawn background
        // StructureNotifyMask is what delivers DestroyNotify, the event by which we learn that the
        // host has removed the window.
        attrs.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                           ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                           LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
        x.window = XCreateWindow(x.display, static_cast<Window>(config.parent), 0, 0,
                                 to_pixels(w->width_, scale), to_pixels(w->height_, scale), 0,
                                 visual->depth, InputOutput, visual->visual,
                                 CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attrs);
        // XCreateWindow hands out an id even when the server refuses the request, so only the trap
        // shows failure. The cleanup runs under the same trap, since destroying an id that never
        // came to exist raises another error. Zeroing both ids keeps the destructor from freeing
        // them twice.
        if (trap.failed()) {
            XFree(visual);
            if (x.window)
                XDestroyWindow(x.display, x.window);
            if (x.colormap)
                XFreeColormap(x.display, x.colormap);
            x.window = 0;
            x.colormap = 0;
            return fail("cannot create a child of the parent window");
        }
    }
    XFree(visual);

    const char* glx_exts = glXQueryExtensionsString(x.display, screen);
    // GLSL 1.50 belongs to the OpenGL 3.2 core context requested below; the fallback changes it
    // together with the context.
    const char* glsl_version = "#version 150";
    using CreateContextAttribs =
        GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    auto create_attribs = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    // glXGetProcAddressARB may return a non-null pointer for a function the server does not
    // support, so the extension list is checked as well.
    if (create_attribs && has_extension(glx_exts, "GLX_ARB_create_context")) {
        const int ctx_attribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                   3,
                                   GLX_CONTEXT_MINOR_VERSION_ARB,
                                   2,
                                   GLX_CONTEXT_PROFILE_MASK_ARB,
                                   GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                   0};
        ErrorTrap trap(x.display);
        x.context = create_attribs(x.display, fb, nullptr, True, ctx_attribs);
        // A context that came with an X error is dropped, which sends control into the fallback
        // below.
        if (trap.failed() && x.context) {
            glXDestroyContext(x.display, x.context);
            x.context = nullptr;
        }
    }
    if (!x.context) {
        // A legacy context still gives OpenGL 3.0 with GLSL 1.30 on current drivers.
        ErrorTrap trap(x.display);
        x.context = glXCreateNewContext(x.display, fb, GLX_RGBA_TYPE, nullptr, True);
        glsl_version = "#version 130";
        if (trap.failed() && x.context) {
            glXDestroyContext(x.display, x.context);
            x.context = nullptr;
        }
    }
    if (!x.context)
        return fail("cannot create an OpenGL 3 context");

    // Map at once and sync: some hosts never call show.
    XMapWindow(x.display, x.window);
    XSync(x.display, False);

    w->session_ = std::make_unique<ImGuiSession>(scale);
    if (!w->session_->fonts_ok())
        return fail("cannot build the font atlas");
    {
        // The block ends before the return, so the host gets its own GL context back. Both the
        // swap-interval calls and the renderer's initialisation need ours to be current.
        GlCurrent current(x.display, x.window, x.context);
        if (!current.ok())
            return fail("cannot make the OpenGL context current");
        // Frames are paced by the repaint request, never by the display's refresh.
        using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
        using SwapIntervalMesa = int (*)(unsigned int);
        // The EXT function names its drawable, while the MESA one acts on the current context.
        // With neither extension the driver's default interval stays.
        if (has_extension(glx_exts, "GLX_EXT_swap_control")) {
            if (auto f = reinterpret_cast<SwapIntervalExt>(
                    glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
                f(x.display, x.window, 0);
        } else if (has_extension(glx_exts, "GLX_MESA_swap_control")) {
            if (auto f = reinterpret_cast<SwapIntervalMesa>(
                    glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
                f(0);
        }
        // The backend stores its state in the current ImGui context, so the session has to exist
        // by now and be current here and at shutdown.
        CurrentContext imgui(w->session_->context());
        x.renderer_ready = ImGui_ImplOpenGL3_Init(glsl_version);
    }
    if (!x.renderer_ready)
        return fail("cannot initialise the OpenGL renderer");
    return w;
}

// The order matters: the renderer goes first, while its GL and ImGui contexts both exist, then the
// ImGui session, then the X resources, and the connection last.
GlWindow::~GlWindow() {
    X11& x = *x_;
    if (x.display && x.context && session_) {
        ErrorTrap trap(x.display);
        // A destroyed window cannot serve as a drawable, so 0 is passed in its place.
        GlCurrent current(x.display, x.destroyed ? 0 : x.window, x.context);
        CurrentContext imgui(session_->context());
        if (x.renderer_ready)
            ImGui_ImplOpenGL3_Shutdown();
    }
    session_.reset();
    if (x.display) {
        // The host may have destroyed its window, and ours with it, before closing the editor.
        ErrorTrap trap(x.display);
        if (x.context)
            glXDestroyContext(x.display, x.context);
        if (x.cursor)
            XFreeCursor(x.display, x.cursor);
        if (x.window)
            XDestroyWindow(x.display, x.window);
        if (x.colormap)
            XFreeColormap(x.display, x.colormap);
    }
    // Tested separately from the block above so that the trap's final sync runs before the
    // connection closes.
    if (x.display)
        XCloseDisplay(x.display);
}

int GlWindow::connection_fd() const {
    return x_->display ? ConnectionNumber(x_->display) : -1;
}
unsigned long GlWindow::window_id() const {
    return x_->window;
}

// Returns true when input was queued. Exposes and size changes set needs_frame_ instead, so pump
// can draw without any input.
bool GlWindow::drain_events() {
    Display* d = x_->display;
    bool any = false;
    // X reports pixels while ImGui lays out in points: at scale 1.5, pixel 300 becomes point 200.
    const float inv = 1.f / scale_;
    // Reading the connection is what clears a level-triggered descriptor: drain all of it.
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.xany.window != x_->window)
            continue;
        InputEvent e;
        switch (ev.type) {
        case DestroyNotify:
            // Only the flag is set and the loop goes on draining. pump, frame and resize test it
            // before they touch the window again.
            x_->destroyed = true;
            break;
        // The size in the event is not read: width_ and height_ change only through resize, and
        // this merely asks for a redraw.
        case Expose:
        case ConfigureNotify:
        case MapNotify:
            needs_frame_ = true;
            break;
        case MotionNotify:
            e.kind = InputEvent::Kind::PointerMove;
            e.x = static_cast<float>(ev.xmotion.x) * inv;
            e.y = static_cast<float>(ev.xmotion.y) * inv;
            input_.push(e);
            any = true;
            break;
        // Entering carries a position too, so hover is right before the first motion event.
        case EnterNotify:
            e.kind = InputEvent::Kind::PointerMove;
            e.x = static_cast<float>(ev.xcrossing.x) * inv;
            e.y = static_cast<float>(ev.xcrossing.y) * inv;
            input_.push(e);
            any = true;
            break;
        case LeaveNotify:
            e.kind = InputEvent::Kind::PointerLeave;
            input_.push(e);
            any = true;
            break;
        case ButtonPress:
        case ButtonRelease: {
            // Modifiers and position are queued ahead of the button, so a click is seen where it
            // happened and with the keys held then, even if no motion event came before it.
            const bool down = ev.type == ButtonPress;
            InputEvent mods;
            mods.kind = InputEvent::Kind::Modifiers;
            mods.modifiers = modifiers_of(ev.xbutton.state);
            input_.push(mods);
            InputEvent move;
            move.kind = InputEvent::Kind::PointerMove;
            move.x = static_cast<float>(ev.xbutton.x) * inv;
            move.y = static_cast<float>(ev.xbutton.y) * inv;
            input_.push(move);
            const unsigned b = ev.xbutton.button;
            // X sends a wheel notch as a press and release of button 4 (up) or 5 (down). Counting
            // the press alone gives one step per notch.
            if (b == 4 || b == 5) {
                if (down) {
                    e.kind = InputEvent::Kind::Wheel;
                    e.steps = b == 4 ? 1.f : -1.f;
                    input_.push(e);
                }
            } else if (b >= 1 && b <= 3) {
                // X numbers middle 2 and secondary 3; ImGui secondary 1 and middle 2.
                e.kind = InputEvent::Kind::Button;
                e.button = b == 1 ? 0 : b == 3 ? 1 : 2;
                e.down = down;
                input_.push(e);
                // Embedded windows get the keyboard only when they ask for it.
                if (down)
                    XSetInputFocus(d, x_->window, RevertToParent, CurrentTime);
            }
            any = true;
            break;
        }
        case KeyPress:
        case KeyRelease: {
            const bool down = ev.type == KeyPress;
            char text[16] = {};
            KeySym sym = 0;
            const int n = XLookupString(&ev.xkey, text, sizeof text - 1, &sym, nullptr);
            InputEvent mods;
            mods.kind = InputEvent::Kind::Modifiers;
            mods.modifiers = modifiers_of(ev.xkey.state);
            input_.push(mods);
            // One press can queue both a key and text: the space bar gives Key::Space and then
            // codepoint 32.
            if (Key k = key_of(sym); k != Key::Unknown) {
                e.kind = InputEvent::Kind::Key;
                e.key = k;
                e.down = down;
                input_.push(e);
            }
            // With Ctrl held XLookupString yields control codes, for example 3 for Ctrl+C. Those
            // are kept out of the text, and the shortcut travels as Key::C with the ctrl modifier.
            if (down && !(ev.xkey.state & ControlMask)) {
                // XLookupString gives Latin-1 bytes, which are their own codepoints.
                for (int i = 0; i < n; ++i) {
                    InputEvent t;
                    t.kind = InputEvent::Kind::Text;
                    // The cast avoids sign extension where char is signed: "é" is byte 0xE9 and
                    // must become 233, not a negative number.
                    t.codepoint = static_cast<unsigned char>(text[i]);
                    input_.push(t);
                }
            }
            any = true;
            break;
        }
        // Releases of keys still held now go to another window, so the queue has to be told that
        // focus is gone.
        case FocusOut:
            e.kind = InputEvent::Kind::FocusLost;
            input_.push(e);
            any = true;
            break;
        default:
            break;
        }
    }
    return any;
}

// Events are drained first, so a DestroyNotify is noticed before any drawing. Input that the last
// frame left in the queue is reason enough for another frame, even when nothing new has arrived.
bool GlWindow::pump(const FrameBody& body) {
    const bool input = drain_events();
    if (x_->destroyed)
        return false;
    const auto now = UiContext::Clock::now();
    const bool due = repaint_at_ && now >= *repaint_at_;
    if (!(input || input_left_ || needs_frame_ || due))
        return false;
    frame(body);
    return true;
}

void GlWindow::frame(const FrameBody& body) {
    X11& x = *x_;
    if (x.destroyed)
        return;
    // Leaving here keeps needs_frame_ and repaint_at_ as they were, so the request for a frame is
    // not lost.
    GlCurrent current(x.display, x.window, x.context);
    if (!current.ok())
        return;
    CurrentContext imgui(session_->context());
    const auto now = UiContext::Clock::now();
    // The first frame has no predecessor, and last_frame_ still holds the clock's epoch, so a
    // nominal sixtieth of a second stands in for the difference.
    const float dt =
        frames_ == 0 ? 1.f / 60.f : std::chrono::duration<float>(now - last_frame_).count();
    last_frame_ = now;
    // Both requests are cleared before the body runs. A resize made from inside the body can then
    // set needs_frame_ again, and the body's own repaint request is picked up from ui afterwards.
    needs_frame_ = false;
    repaint_at_.reset();

    UiContext ui(session_->context(), scale_);
    ImGui_ImplOpenGL3_NewFrame();
    // The draw data belongs to the ImGui context and lasts until its next NewFrame, so it is
    // rendered below while the guard still holds that context current.
    ImDrawData* draw = session_->frame(
        static_cast<float>(width_), static_cast<float>(height_), dt, input_, [&] { body(ui); },
        &input_left_);
    repaint_at_ = ui.repaint_at();
    ++frames_;
    update_cursor(ImGui::GetMouseCursor());

    // The viewport is in pixels although the layout was in points; the session's
    // DisplayFramebufferScale bridges the two when the draw data is rendered.
    glViewport(0, 0, static_cast<GLsizei>(to_pixels(width_, scale_)),
               static_cast<GLsizei>(to_pixels(height_, scale_)));
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(draw);
    glXSwapBuffers(x.display, x.window);
    // Waits until the GL commands are complete, so frames cannot pile up in the driver now that
    // swaps are not tied to the refresh.
    glFinish();
}

void GlWindow::update_cursor(int shape) {
    X11& x = *x_;
    if (shape == x.cursor_shape)
        return;
    x.cursor_shape = shape;
    // The old cursor can be freed while the window still shows it: the server keeps it until
    // nothing refers to it.
    if (x.cursor) {
        XFreeCursor(x.display, x.cursor);
        x.cursor = 0;
    }
    // Shapes that map to 0 leave no cursor here, and undefining then makes the window show its
    // parent's.
    if (const unsigned int font = font_cursor_of(shape))
        x.cursor = XCreateFontCursor(x.display, font);
    if (x.cursor)
        XDefineCursor(x.display, x.window, x.cursor);
    else
        XUndefineCursor(x.display, x.window);
    XFlush(x.display);
}

void GlWindow::resize(uint32_t width, uint32_t height) {
    if (x_->destroyed)
        return;
    const uint32_t w = to_points(width, scale_);
    const uint32_t h = to_points(height, scale_);
    // The comparison uses the bounded size. At scale 1 a request for 10000 points becomes 8192,
    // and repeating it does nothing.
    if (w == width_ && h == height_)
        return;
    width_ = w;
    height_ = h;
    XResizeWindow(x_->display, x_->window, to_pixels(width_, scale_), to_pixels(height_, scale_));
    // Without the flush the request could wait in Xlib's output buffer until some later call sends
    // it.
    XFlush(x_->display);
    needs_frame_ = true;
}

} // namespace pv::platform
