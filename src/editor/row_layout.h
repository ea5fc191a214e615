#pragma once
// A horizontal row of the bars and the resonance cards: items left to right, or from the right
// end leftward, each vertically centred on the row. Between two items lies the toolkit's item
// spacing plus any space asked for. ImGui has neither centred rows nor right-to-left layout, so
// the row places every item itself, from sizes measured before drawing. Editor thread, inside a
// frame.

#include "src/editor/draw_helpers.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <string_view>

namespace pv {

class Row {
public:
    enum class Direction { LeftToRight, RightToLeft };

    // A row over `area`, in screen points.
    Row(ImRect area, Direction direction);
    // From the cursor, `width` wide and `height` high; 0 takes the rest of the current window's
    // content region.
    static Row from_cursor(Direction direction = Direction::LeftToRight, float height = 0.f,
                           float width = 0.f);

    // What the items added so far leave of the row, filled from its right end.
    Row rest_from_right() const;

    // Points on top of the item spacing before the next item.
    void space(float points) { pending_ += points; }
    // Puts the cursor where the next item of `size` goes and takes its room; returns the item's
    // top-left corner.
    ImVec2 next(ImVec2 size);
    // The width left for the next item, after its spacing.
    float room_left() const;
    // A vertical line through the row's height in the middle of `spacing` points.
    void separator(float spacing);

    void label(std::string_view text, const LabelStyle& style = {});
    // Widgets in the toolkit's default text; true when clicked.
    bool selectable(const char* text, bool selected);
    bool button(const char* text);

    // Moves the window's layout cursor below the row, as one item of the row's size.
    void finish();

    float height() const { return area_.GetHeight(); }
    const ImRect& area() const { return area_; }

private:
    ImRect area_;
    Direction direction_;
    float edge_;          // where the next item starts (left to right) or ends (right to left)
    float pending_ = 0.f; // space asked for before the next item
    bool first_ = true;
};

// The size of a text in the font that a label of this style uses.
ImVec2 label_size(std::string_view text, const LabelStyle& style = {});
// The sizes of a selectable label and a button of the toolkit's default text.
ImVec2 selectable_size(const char* text);
ImVec2 button_size(const char* text);

// `points` of vertical space on top of the item spacing in the current vertical layout.
void vertical_space(float points);

// The toolkit's hover text for the last item, while the pointer is over it.
void hover_text(const char* text);

} // namespace pv
