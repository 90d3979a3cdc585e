#pragma once

namespace platform {

// Picks the window system Qt is to use, before the application object exists.
// On a Wayland session that also offers X11 (Xwayland), and where the user has
// not chosen a Qt platform, the program runs through X11: there a window can
// be centred, learns the frame the desktop draws around it, gets the frame's
// own buttons and a modal window stays in front of the one it blocks, none of
// which Wayland lets a client have. With no X11 beside it, Qt's own choice
// stands.
void chooseWindowSystem();

// Whether Qt, once started, talks to an X server: nothing else may open an X
// connection otherwise (on a Wayland session it would start Xwayland, or be
// refused).
bool runsOnX11();

} // namespace platform
