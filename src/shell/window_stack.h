#pragma once

#include "platform/blocked_input.h"
#include "shell/fatal_error.h"
#include "ui/layout.h"
#include "ui/services.h"
#include "ui/window.h"

#include <QElapsedTimer>
#include <QPointer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QEventLoop;

namespace shell {

enum class WindowId
{
    Launcher,
    Preview
};

// The program's windows, one slot each. A window is loaded with or without
// modality; a modal one disables the others and waits in a loop of its own
// until it closes, and brings itself back when the window system hands input
// to one it blocks. The main loop runs while any window is open.
class WindowStack
{
public:
    struct Layouts
    {
        const ui::WindowLayout* launcher;
        const ui::WindowLayout* preview;
    };

    // `services` and `fatal` outlive the stack.
    WindowStack(Layouts layouts, const ui::Services& services, FatalError& fatal);
    ~WindowStack();
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

    // Whether every slot has a layout that reads with the services' handlers.
    bool readable() const;

    // Loads the window; true when it was loaded or was open already, false
    // when it could not be, or closed itself in its created event. A modal
    // load returns only once the window has been closed.
    bool load(WindowId id, bool modal);
    bool isOpen(WindowId id) const;
    // The open window; a window that is not open (or no such window) is fatal.
    ui::Window& window(WindowId id);

    // Runs the main loop until the last window has closed; its exit code, 0
    // when no window was open.
    int run();

private:
    struct Slot
    {
        const ui::WindowLayout* layout = nullptr;
        std::unique_ptr<ui::Window> window;
        // What this window's modal loading disabled, with the state each had.
        std::vector<std::pair<QPointer<ui::Window>, bool>> disabled;
        // Input the window system still hands to those windows.
        std::vector<std::unique_ptr<QObject>> blockedWatches;
        // The nested loop of its modal loading, while it runs.
        QEventLoop* loop = nullptr;
        // Since it was last brought forward for input its modal loading blocked.
        QElapsedTimer presented;
    };

    Slot* slot(WindowId id);
    void blockOthers(WindowId id, Slot& modal);
    void closing(WindowId id);
    void bringBack(WindowId id, platform::BlockedInput input);
    bool anyOpen() const;

    const ui::Services& m_services;
    FatalError& m_fatal;
    std::map<WindowId, Slot> m_slots;
    bool m_mainLoopStarted = false;
    bool m_quitRequested = false;
};

} // namespace shell
