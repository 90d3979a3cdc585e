#pragma once

// What /proc tells about this process and its children.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace processes {

// The processes, zombies included, whose parent is `parent`.
inline QList<int> childrenOf(int parent)
{
    QList<int> children;
    const auto entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toInt() == parent)
            children << entry.toInt();
    }
    return children;
}

// The state letter from /proc/PID/stat (R, S, Z, ...), or 0 once it is gone.
inline char stateOf(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype at = line.lastIndexOf(')') + 2;
    return at < line.size() ? line.at(at) : 0;
}

// This process's thread count, from the Threads line of /proc/self/status.
inline int threadCount()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // /proc files claim to be empty: read them whole, never up to atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// The numbers in a file of one number a line.
inline QList<int> numbersIn(const QString& file)
{
    QList<int> numbers;
    QFile list(file);
    if (list.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = list.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (!line.isEmpty())
                numbers << line.toInt();
        }
    }
    return numbers;
}

} // namespace processes
