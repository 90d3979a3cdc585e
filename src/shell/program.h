#pragma once

#include "content/texts.h"
#include "platform/blocked_input.h"
#include "shell/fatal_error.h"
#include "shell/memory.h"
#include "shell/picture_list.h"
#include "shell/platform.h"
#include "ui/layout.h"
#include "ui/picture_frames.h"
#include "ui/window.h"

#include <QByteArray>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QEventLoop;

namespace shell {

enum class WindowId
{
    Launcher,
    Preview
};

class Program;
using HandlerFunction = void (*)(Program&);
using HandlerTable = std::vector<std::pair<const char*, HandlerFunction>>;
// The handler, if the table has one, that gets what windows opened later are
// to show first made ahead.
inline constexpr char kPrepareAhead[] = "prepareAhead";

// The program shell: owns the shared state (picture list, slide counter), the
// services the windows rely on, and the windows themselves, which it loads
// with or without modality and closes.
class Program
{
public:
    struct Layouts
    {
        const ui::WindowLayout* launcher;
        const ui::WindowLayout* preview;
    };

    Program(Platform& platform, Layouts layouts, const HandlerTable& handlers,
            Allocator& allocator = Allocator::system());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the program and runs it until the launcher has been closed; 0.
    int start();
    // Everything start() does before the main loop: services, the empty
    // picture list, the clean-up slot and the launcher window.
    void prepare();
    // The end of the program after start() returned: the clean-up routine
    // once, then the process's exit code.
    int end();

    Platform& platform() { return m_platform; }
    Memory& memory() { return m_memory; }
    PictureList& pictures() { return m_pictures; }
    std::int32_t& slideCounter() { return m_slideCounter; }
    // Pictures made ahead for the windows' picture boxes.
    ui::PictureFrames& frames() { return m_frames; }
    const QByteArray& promotionAddress() const { return m_promotionAddress; }

    [[noreturn]] void fatalError(const QByteArray& message, int code = 0);
    // The remainder with the sign of the dividend; a divisor of 0 is fatal.
    double remainder(double dividend, double divisor);

    // Loads the window; true when it was loaded or was open already. A modal
    // load returns only once the window has been closed.
    bool loadWindow(WindowId id, bool modal);
    bool isOpen(WindowId id) const;
    // The open window; a window that is not open (or no such window) is fatal.
    ui::Window& window(WindowId id);
    // A control of an open window, as its handlers reach it; fatal otherwise.
    template <class T> T& control(WindowId id, const char* name)
    {
        T* found = window(id).template control<T>(name);
        if (!found)
            fatalError(content::kErrorUnknownWindow);
        return *found;
    }

    // Runs the table's handler for what windows opened later show first, if
    // it has one.
    void prepareAhead();

    // Shows a task-modal message box; without a title it carries the
    // service's default title.
    box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title = {});
    // The system's open operation, with the browser as the fallback.
    bool openLink(const QByteArray& address);

    void runEventLoop();

    // Release of the shared state: every picture list entry, then the list.
    void releaseSharedState();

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
    };

    Slot* slot(WindowId id);
    ui::Handler handler(const char* name);
    void closing(WindowId id);
    void bringBack(WindowId id, platform::BlockedInput input);
    bool anyWindowOpen() const;

    Platform& m_platform;
    FatalError m_fatal;
    Memory m_memory;
    PictureList m_pictures;
    std::int32_t m_slideCounter = 0;
    QByteArray m_promotionAddress;
    // Before the windows, so that it outlives their picture boxes.
    ui::PictureFrames m_frames;
    std::map<WindowId, Slot> m_slots;
    std::map<std::string, ui::Handler> m_handlers;
    ui::Services m_services;
    bool m_mainLoopStarted = false;
    bool m_quitRequested = false;
};

} // namespace shell
