#pragma once

#include "shell/platform.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Thrown in place of ending the process, so a test sees the exit code.
struct ProcessExit
{
    int code;
};

// A platform that records every request and answers from a script.
class FakePlatform final : public shell::Platform
{
public:
    struct Box
    {
        QByteArray text;
        int style;
        QByteArray title;
        bool taskModal;
    };

    // What the program asked, in order, as short lines ("box", "open <addr>", ...).
    std::vector<std::string> calls;

    QDateTime now = QDateTime(QDate(2026, 12, 18), QTime(10, 0, 0));
    std::uint32_t ticks = 123456;
    std::deque<int> draws;       // answers to randomBetween; empty: `low`
    std::vector<int> drawRanges; // (low, high) of every draw, flattened
    std::vector<std::uint32_t> seeds;
    std::vector<Box> boxes;
    std::deque<shell::box::Answer> boxAnswers; // empty: OkOrNone
    // Runs while a box is "on screen", to stand for the events its loop handles.
    std::function<void(const Box&)> whileBoxShown;
    std::vector<QByteArray> opened;
    std::vector<QByteArray> browsed;
    bool openSucceeds = true;
    bool browserSucceeds = true;

    QDateTime localNow() override;
    std::uint32_t tickCount() override;
    void seedRandom(std::uint32_t seed) override;
    int randomBetween(int low, int high) override;
    shell::box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title,
                                  bool taskModal) override;
    bool openAddress(const QByteArray& address) override;
    bool startBrowser(const QByteArray& address) override;
    [[noreturn]] void exitProcess(int code) override;
};
