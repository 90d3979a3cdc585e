#pragma once

#include <QByteArray>

#include <functional>

namespace shell {

class Platform;

// Reports what the program cannot carry on from, then ends the process with
// -1. The clean-up routine that the normal end would run is dropped.
class FatalError
{
public:
    explicit FatalError(Platform& platform) : m_platform(platform) {}

    // The text of the report, in CP936.
    static QByteArray report(const QByteArray& message, int code);

    [[noreturn]] void raise(const QByteArray& message, int code = 0);

    // The clean-up slot: what the normal end of the program runs once.
    void setCleanup(std::function<void()> routine) { m_cleanup = std::move(routine); }
    // Runs the routine in the slot once and empties the slot.
    void runCleanup();

private:
    Platform& m_platform;
    std::function<void()> m_cleanup;
};

} // namespace shell
