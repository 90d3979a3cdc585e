#pragma once

#include "shell/context.h"
#include "shell/memory.h"
#include "shell/platform.h"
#include "shell/window_stack.h"
#include "ui/held_faces.h"

namespace shell {

// The program's start and end: the services made ready, the launcher loaded,
// the main loop run, the clean-up at the end. What the handlers work with is
// its context.
class Program
{
public:
    using Layouts = WindowStack::Layouts;

    Program(Platform& platform, Layouts layouts, const HandlerTable& handlers,
            Allocator& allocator = Allocator::system());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the program and runs it until the launcher has been closed; the
    // main loop's exit code (0).
    int start();
    // Everything start() does before the main loop: services, the empty
    // picture list, the clean-up slot and the launcher window.
    void prepare();
    // The main loop, while a window is open.
    void runEventLoop();
    // The end of the program after start() returned: the clean-up routine
    // once; the process's exit code, the one the main loop ended with.
    int end();

    Context& context() { return m_context; }

    // Release of the shared state: every picture list entry, then the list.
    void releaseSharedState();

private:
    // Loads and holds every face the windows and boxes draw their texts with.
    void holdFaces();

    Layouts m_layouts;
    Context m_context;
    ui::HeldFaces m_faces;
    int m_exitCode = 0;
};

} // namespace shell
