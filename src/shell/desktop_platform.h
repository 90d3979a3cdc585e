#pragma once

#include "shell/platform.h"

#include <QMessageBox>
#include <QPointer>

#include <random>

namespace shell {

class DesktopPlatform : public Platform
{
public:
    QDateTime localNow() override;
    std::uint32_t tickCount() override;
    void seedRandom(std::uint32_t seed) override;
    int randomBetween(int low, int high) override;
    // One box at a time: asked for while the report's box waits (a second
    // failure delivered to that box's loop), no other box shows; the call
    // waits for the report's answer and gives it.
    box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title,
                           bool taskModal) override;
    bool openAddress(const QByteArray& address) override;
    bool startBrowser(const QByteArray& address) override;
    [[noreturn]] void exitProcess(int code) override;

private:
    std::mt19937 m_random; // default-constructed: the fixed start state
    // The box that leaves the windows as they are (the report's), while it
    // waits for its answer.
    QPointer<QMessageBox> m_waiting;
};

} // namespace shell
