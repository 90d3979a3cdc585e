#pragma once

namespace platform {

// What reached a window that a modal window blocks.
enum class BlockedInput
{
    Press, // a mouse button or a key went down over the window
    Focus  // the window manager gave it the focus, or activated it again
};

} // namespace platform
