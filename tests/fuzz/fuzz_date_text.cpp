// Any text read as a date: a whole day inside the limits, and a comparable
// reading that keeps later days later.
#include "launcher/date_time.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace dt = launcher::date_time;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double value = dt::fromText(text);
    if (!std::isfinite(value) || value < dt::kSmallest || value > dt::kLargest ||
        value != std::trunc(value))
        std::abort();
    const double reading = dt::comparable(value);
    if (reading != value) // whole days read as themselves
        std::abort();
    // A day earlier reads as earlier. (Not a quarter day: -0.25 is the
    // first day's 06:00, the same moment as 0.25.)
    if (value > dt::kSmallest && !(dt::comparable(value - 1) < reading))
        std::abort();
    return 0;
}
