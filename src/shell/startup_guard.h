#pragma once

namespace shell {

// Qt ends the process with an abort when it finds no window system to show
// windows on. While the guard is held, that becomes a one-line message on
// stderr and exit code 1 instead of a crash.
class StartupGuard
{
public:
    StartupGuard();
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;
};

} // namespace shell
