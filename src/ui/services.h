#pragma once

#include <QByteArray>

#include <cstddef>
#include <functional>

namespace ui {

class PictureFrames;

// Handlers are found by name when a layout's events are bound.
using Handler = std::function<void()>;
using HandlerLookup = std::function<Handler(const char* name)>;

// What the program hands the windows it builds, and they their controls: the
// calls that go back up to it at run time.
struct Services
{
    // The handler of that name, for the binding of a layout's events; empty
    // when there is none.
    HandlerLookup handler;
    // Opens an address for a hyperlink label: true when it was handed on.
    std::function<bool(const QByteArray&)> openLink;
    // Memory the controls asked for (bytes) could not be had. It does not
    // return: the program cannot go on. Empty: such a control shows nothing.
    std::function<void(std::size_t)> exhausted;
    // Pictures made ahead for the picture boxes; none: each box makes its own.
    PictureFrames* frames = nullptr;
};

} // namespace ui
