#pragma once

namespace ui {

// Makes the custom-drawn control kinds readable by screen readers: labels as
// text, the progress bar with its value, hyperlinks as links, picture boxes as
// images. Qt's own widgets (windows, buttons) need nothing.
void installAccessibility();

} // namespace ui
