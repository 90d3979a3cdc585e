#pragma once

// An address space kept within reach of what the process has in use, for
// memory that runs out on cue (Linux holds a process to RLIMIT_AS).

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/resource.h>

namespace address_space {

// The address space in use, from the VmSize line of /proc/self/status.
inline rlim_t inUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // /proc files claim to be empty: read them whole, never up to atEnd().
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
        }
    }
    return 0;
}

// Keeps the address space within `headroom` of what is in use while it lives.
class Limit
{
public:
    explicit Limit(rlim_t headroom)
    {
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = inUse() + headroom;
        setrlimit(RLIMIT_AS, &small);
    }
    ~Limit() { setrlimit(RLIMIT_AS, &m_saved); }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

private:
    rlimit m_saved{};
};

} // namespace address_space
