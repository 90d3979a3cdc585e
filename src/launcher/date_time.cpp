/*
 * Turns dates into signed day numbers and gives them an order. Results of fromDateTime and
 * fromText before the epoch must pass through comparable before they are compared.
 */
#include "launcher/date_time.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace launcher::date_time {

namespace {

const QDate kEpoch(1899, 12, 30);

double dayNumber(const QDate& date, int secondsIntoDay)
{
    const auto days = static_cast<double>(kEpoch.daysTo(date));
    const double fraction = secondsIntoDay / 86400.0;
    // Before the epoch the fraction is subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace

double fromDateTime(const QDateTime& moment)
{
    const QTime time = moment.time();
    return dayNumber(moment.date(), time.hour() * 3600 + time.minute() * 60 + time.second());
}

double fromText(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split('-');
    if (parts.size() != 3)
        return kSmallest;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QByteArray& part = parts[i];
        // Digits only, four at most: signs and spaces are refused and toInt cannot overflow.
        if (part.isEmpty() || part.size() > 4 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return kSmallest;
        numbers[i] = part.toInt();
    }
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid() || numbers[0] < 100)
        return kSmallest;
    return dayNumber(date, 0);
}

double comparable(double value)
{
    value = std::clamp(value, kSmallest, kLargest);
    if (value >= 0)
        return value;
    const double whole = std::trunc(value);
    // Mirrors the fraction about the whole day: -1.25 becomes -2 + 1.25 = -0.75, later than -1.
    return 2 * whole - value;
}

} // namespace launcher::date_time
