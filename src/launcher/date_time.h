#pragma once

#include <QByteArray>
#include <QDateTime>

namespace launcher::date_time {

// Date-time values are day numbers counted from 1899-12-30 00:00:00 with the
// time of day as the fraction. Before that day the whole part counts days
// backward while the fraction still counts forward from the start of the day.
inline constexpr double kSmallest = -657434; // 0100-01-01 00:00:00
inline constexpr double kLargest = 2958465;  // 9999-12-31 00:00:00

double fromDateTime(const QDateTime& moment);
// "year-month-day" as that day at 00:00:00; anything else reads as kSmallest.
double fromText(const QByteArray& text);
// Limits the value and reads it on a line, so that later moments compare
// greater also before 1899-12-30.
double comparable(double value);

} // namespace launcher::date_time
