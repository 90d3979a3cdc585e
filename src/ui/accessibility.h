#pragma once

namespace ui {

// Makes the control kinds readable by screen readers: labels as text, the
// progress bar with its value, hyperlinks as links, picture boxes as images,
// the window as a frame read by its title and the page container as a pane.
// The push buttons are Qt's own and need nothing.
void installAccessibility();

} // namespace ui
