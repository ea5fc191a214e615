#pragma once
// The built library's editor window as the CLAP window tests find it on the private X server:
// the child window the plug-in made, and where the top bar puts its view labels.

namespace pv::test {

// The editor's window: the one child of the host's window, or 0.
unsigned long editor_child_of(unsigned long parent);

// The horizontal middle of a view label ("EQ", "History" or "Resonance") in the top bar, in
// points: after the bar's margin of 12, the title, 10 points of space and the labels before it,
// with the toolkit's item spacing between items.
float view_label_centre(const char* label);

} // namespace pv::test
