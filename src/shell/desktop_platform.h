#pragma once

#include "shell/platform.h"

#include <random>

namespace shell {

class DesktopPlatform : public Platform
{
public:
    QDateTime localNow() override;
    std::uint32_t tickCount() override;
    void seedRandom(std::uint32_t seed) override;
    int randomBetween(int low, int high) override;
    box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title,
                           bool taskModal) override;
    bool openAddress(const QByteArray& address) override;
    bool startBrowser(const QByteArray& address) override;
    [[noreturn]] void exitProcess(int code) override;

private:
    std::mt19937 m_random; // default-constructed: the fixed start state
};

} // namespace shell
