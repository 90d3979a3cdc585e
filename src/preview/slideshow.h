#pragma once

namespace shell {
class Context;
}

namespace preview {

// The preview's created event: link target, title from the launcher, and the
// seven slides appended to the program's picture list.
void preparePreview(shell::Context& context);
// Advances the slide counter through 1..7 and shows that list entry.
void showNextSlide(shell::Context& context);
// The play button: pause, or show the next slide at once and play on.
void togglePlayback(shell::Context& context);
// Before the preview is created (once the menu that opens it is up): its
// picture as it opens and the slide its first tick shows, made ahead for its
// picture box, and its buttons drawn once off screen.
void prepareAhead(shell::Context& context);

} // namespace preview
