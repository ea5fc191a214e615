#pragma once
// Input in a form that both the X11 window and the headless test driver produce, and its
// hand-over to ImGui once per frame.

#include <cstddef>
#include <cstdint>
#include <deque>

struct ImGuiIO;

namespace pv::platform {

// One wheel step scrolls this many points; ImGui keeps steps in io.MouseWheel.
inline constexpr float WHEEL_POINTS_PER_STEP = 50.f;

// Our own key indices into io.KeysDown (ImGui 1.86 maps its named keys through io.KeyMap).
enum class Key : uint8_t {
    Unknown = 0,
    Tab,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    Backspace,
    Space,
    Enter,
    Escape,
    KeypadEnter,
    A,
    C,
    V,
    X,
    Y,
    Z,
    Count
};

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

struct InputEvent {
    enum class Kind : uint8_t {
        PointerMove, // x, y in points relative to the window's top-left corner
        PointerLeave,
        Button,    // button 0 primary, 1 secondary, 2 middle; down
        Wheel,     // steps: positive is away from the user (scroll up)
        Key,       // key, down
        Text,      // codepoint
        Modifiers, // modifiers
        FocusLost,
    };
    Kind kind = Kind::PointerMove;
    float x = 0.f;
    float y = 0.f;
    int button = 0;
    bool down = false;
    float steps = 0.f;
    Key key = Key::Unknown;
    uint32_t codepoint = 0;
    Modifiers modifiers;
};

// Holds events until the next frame. ImGui 1.86 samples button and key states once per frame, so
// a press and its release arriving between two frames would vanish: the queue stops handing over
// at the first event that would change a button or key already changed this frame, and keeps the
// rest for the next frame.
class InputQueue {
public:
    void push(const InputEvent& e) { events_.push_back(e); }
    bool empty() const { return events_.empty(); }
    size_t size() const { return events_.size(); }
    void clear() { events_.clear(); }

    // Applies what this frame may take to `io` (call before NewFrame). Returns true when events
    // are left over, so the caller should run another frame soon.
    bool apply(ImGuiIO& io);

private:
    std::deque<InputEvent> events_;
};

// Sets io.KeyMap for our Key indices; call once per ImGui context.
void install_key_map(ImGuiIO& io);

} // namespace pv::platform
