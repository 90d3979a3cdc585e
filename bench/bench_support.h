// Shared by the in-process benchmarks: a platform that answers the notice at
// once and opens nothing, and an application that reports each event it
// delivers, so a benchmark can time paints without touching the program.
#pragma once

#include "shell/desktop_platform.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

class QuietPlatform final : public shell::DesktopPlatform
{
public:
    shell::box::Answer messageBox(const QByteArray&, int, const QByteArray&, bool) override
    {
        return shell::box::Answer::OkOrNone;
    }
    bool openAddress(const QByteArray&) override { return true; }
};

class WatchedApplication final : public QApplication
{
public:
    WatchedApplication(int& argc, char** argv) : QApplication(argc, argv) { m_clock.start(); }

    // Nanoseconds since the application was made.
    qint64 now() const { return m_clock.nsecsElapsed(); }

    // Called before and after each delivery. The receiver may be gone after
    // a DeferredDelete, so `after` must look at it only for other types.
    // depth counts the deliveries still running around this one.
    std::function<void(QObject*, QEvent::Type)> before;
    std::function<void(QObject*, QEvent::Type, int depth)> after;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (before)
            before(receiver, type);
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (after)
            after(receiver, type, m_depth);
        return result;
    }

private:
    QElapsedTimer m_clock;
    int m_depth = 0;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench
