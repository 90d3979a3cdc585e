#pragma once

#include "content/texts.h"
#include "shell/fatal_error.h"
#include "shell/memory.h"
#include "shell/picture_list.h"
#include "shell/platform.h"
#include "shell/window_stack.h"
#include "ui/layout.h"
#include "ui/picture_frames.h"
#include "ui/services.h"
#include "ui/window.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace shell {

class Context;
using HandlerFunction = void (*)(Context&);
using HandlerEntry = std::pair<const char*, HandlerFunction>;
using HandlerTable = std::vector<HandlerEntry>;

// What every handler works with: the shared state (the picture list, the slide
// counter, the promotion address) and the services (the platform, memory,
// fatal errors, message boxes, the windows). Addresses are opened through
// shell::openLink with its platform.
class Context
{
public:
    Context(Platform& platform, WindowStack::Layouts layouts, const HandlerTable& handlers,
            Allocator& allocator);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Platform& platform() { return m_platform; }
    Memory& memory() { return m_memory; }
    PictureList& pictures() { return m_pictures; }
    std::int32_t& slideCounter() { return m_slideCounter; }
    const QByteArray& promotionAddress() const { return m_promotionAddress; }
    FatalError& fatal() { return m_fatal; }
    WindowStack& windows() { return m_windows; }
    // Pictures made ahead for the windows' picture boxes.
    ui::PictureFrames& frames() { return m_frames; }

    [[noreturn]] void fatalError(const QByteArray& message, int code = 0);
    // The remainder with the sign of the dividend; a divisor of 0 is fatal.
    double remainder(double dividend, double divisor);

    bool loadWindow(WindowId id, bool modal) { return m_windows.load(id, modal); }
    bool isOpen(WindowId id) const { return m_windows.isOpen(id); }
    ui::Window& window(WindowId id) { return m_windows.window(id); }
    // A control of an open window, as its handlers reach it; fatal otherwise.
    template <class T> T& control(WindowId id, const char* name)
    {
        T* found = window(id).template control<T>(name);
        if (!found)
            fatalError(content::kErrorUnknownWindow);
        return *found;
    }

    // Shows a task-modal message box; without a title it carries the
    // service's default title.
    box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title = {});

private:
    // For the binding of layouts' events only: no other code reaches a
    // handler by its name.
    ui::Handler handler(const char* name) const;

    Platform& m_platform;
    FatalError m_fatal;
    Memory m_memory;
    PictureList m_pictures;
    std::int32_t m_slideCounter = 0;
    QByteArray m_promotionAddress;
    std::map<std::string, ui::Handler> m_handlers;
    ui::PictureFrames m_frames;
    ui::Services m_services;
    WindowStack m_windows; // last: its windows go before what they use
};

} // namespace shell
