#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

namespace shell {

// Message-box styles and answers. Their numbers are fixed: a style is one
// button set or-ed with one icon, and the answers keep their codes.
namespace box {
inline constexpr int kOk = 0x00;
inline constexpr int kYesNo = 0x04;
inline constexpr int kButtonsMask = 0x0F;

inline constexpr int kIconError = 0x10;
inline constexpr int kIconQuestion = 0x20;
inline constexpr int kIconInformation = 0x40;
inline constexpr int kIconMask = 0x70;

enum class Answer
{
    OkOrNone = 0, // OK, or a box that could not be shown
    Yes = 5,
    No = 6,
};
} // namespace box

// Everything the program asks of the machine it runs on. The desktop
// implementation talks to Qt and the OS; tests pass a scripted double.
class Platform
{
public:
    virtual ~Platform() = default;

    // Local date and time, to the whole second.
    virtual QDateTime localNow() = 0;
    // Milliseconds since the system started (wraps like any 32-bit tick count).
    virtual std::uint32_t tickCount() = 0;

    // The program's one pseudo-random generator. Before the first seeding it
    // runs from a fixed start state, the same on every run.
    virtual void seedRandom(std::uint32_t seed) = 0;
    // A whole number from low to high, both included, each equally likely.
    virtual int randomBetween(int low, int high) = 0;

    // Shows a box (texts in CP936) and returns its answer code once it has
    // been closed. A task-modal box blocks every window of the program;
    // otherwise the windows stay usable while it waits.
    virtual box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title,
                                   bool taskModal) = 0;

    // Hands the address to the user's default handler ("open", shown
    // normally) without waiting for it; false if that could not be done.
    virtual bool openAddress(const QByteArray& address) = 0;
    // Starts the default web browser with the address as its one argument.
    virtual bool startBrowser(const QByteArray& address) = 0;

    // Ends the process at once with the code; nothing else runs.
    [[noreturn]] virtual void exitProcess(int code) = 0;
};

// The one way the program opens an address, whatever asks for it (a
// hyperlink label, a picture, the order button, the notice): the system's
// open operation, with the browser as the fallback. True when it was handed on.
inline bool openLink(Platform& platform, const QByteArray& address)
{
    return platform.openAddress(address) || platform.startBrowser(address);
}

} // namespace shell
