/*
 * Supplies a time axis with candidate tick spacings and with labels for the ticks. The base ticker
 * asks steps for spacings, finest first, and then texts for the labels of each candidate until
 * they fit. Labels are made in tick_texts, where each stamp passes a range check, is split into
 * calendar fields and is formatted. One stamp that fails the check empties the whole list, and
 * texts puts blanks in its place.
 */
#include "ui/dateAxis.h"

#include "common/localClock.h"
#include "common/monthNames.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 in seconds since 1970-01-01 00:00:00: the
// calendar years a tick text can show.
constexpr double first_second = -62135596800.0;
constexpr double last_second = 253402300799.0;
constexpr double minute = 60 * DateAxis::second;
constexpr double hour = 60 * minute;
constexpr double day = 24 * hour;

struct CalendarTime {
    std::int64_t days;  // since 1970-01-01
    int month, day_of_month, hours, minutes, seconds;
};

// The date and time of day of a whole number of seconds since 1970-01-01, proleptic
// Gregorian calendar, no zone: the stamps count local time as if it were UTC, and the one
// clock of the program turns them back into the local time they stand for.
CalendarTime calendar(std::int64_t seconds) {
    // The caller has bounded the seconds to about 2.5e11, so the product stays near 2.5e17 and
    // fits 64 bits.
    const LocalTime local = LocalClock::from_as_if_utc_us(seconds * 1000000);
    CalendarTime t;
    // Integer division rounds toward zero, so times before 1970 need one day less: -1 s gives 0 -
    // 1 = -1, while -86400 s has no remainder and stays at -1.
    t.days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    t.day_of_month = local.tm.tm_mday;
    t.month = local.tm.tm_mon + 1;
    t.hours = local.tm.tm_hour;
    t.minutes = local.tm.tm_min;
    t.seconds = local.tm.tm_sec;
    return t;
}

std::optional<CalendarTime> calendar_of(double microseconds) {
    if (!std::isfinite(microseconds)) return std::nullopt;
    const double seconds = std::floor(microseconds / 1e6);
    // Checked before the cast, because converting a double that the integer cannot hold is
    // undefined.
    if (!(seconds >= first_second && seconds <= last_second)) return std::nullopt;
    return calendar(static_cast<std::int64_t>(seconds));
}

QString date_text(const CalendarTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s-%02d", kMonthAbbreviations[t.month - 1], t.day_of_month);
    return QString::fromLatin1(buf);
}

QString time_text(const CalendarTime& t, bool with_seconds) {
    char buf[16];
    if (with_seconds)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d", t.hours, t.minutes);
    return QString::fromLatin1(buf);
}

}  // namespace

const std::vector<double>& DateAxis::round_steps() {
    static const std::vector<double> steps = [] {
        std::vector<double> s;
        for (double seconds : {1, 2, 5, 10, 15, 30}) s.push_back(seconds * second);
        for (double minutes : {1, 2, 5, 10, 15, 30}) s.push_back(minutes * minute);
        for (double hours : {1, 2, 6, 12}) s.push_back(hours * hour);
        for (double days : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000})
            s.push_back(days * day);
        return s;
    }();
    return steps;
}

QVector<QString> DateAxis::tick_texts(const QVector<double>& values, double step) {
    QVector<QString> texts;
    texts.reserve(values.size());
    // Empty before the first tick, which therefore always counts as a new day and gets its date.
    std::optional<std::int64_t> previous_day;
    for (double v : values) {
        const auto t = calendar_of(v);
        if (!t) return {};
        const bool new_day = !previous_day || *previous_day != t->days;
        previous_day = t->days;
        if (step >= day) {
            texts.append(date_text(*t));
            continue;
        }
        QString text = time_text(*t, step < minute);
        if (new_day) text += '\n' + date_text(*t);
        texts.append(text);
    }
    return texts;
}

std::vector<double> DateAxis::steps(const QCPRange& range) const {
    std::vector<double> result;
    // For one hour, 30 s would give 120 intervals and is dropped; 1 min gives 60 and comes first.
    // A range above 100 times the longest step leaves no steps, hence no ticks.
    for (double step : round_steps())
        if (range.size() / step <= 100.0) result.push_back(step);
    return result;
}

QVector<QString> DateAxis::texts(const QVector<double>& ticks, double step) const {
    QVector<QString> texts = tick_texts(ticks, step);
    // The ticker reads labels by tick index, so the counts must match even when no text could be
    // made.
    if (texts.size() != ticks.size()) texts = QVector<QString>(ticks.size());
    return texts;
}
