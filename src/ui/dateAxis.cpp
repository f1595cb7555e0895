#include "ui/dateAxis.h"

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

// The time of day and date of a whole number of seconds since 1970-01-01, proleptic
// Gregorian calendar, no zone. Done by arithmetic rather than gmtime so that it neither
// depends on the platform's time_t range nor on its locale.
QString format_seconds(std::int64_t seconds) {
    const auto& months = kMonthAbbreviations;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Days to civil date (eras of 400 years, March-based years).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);

    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%02d %02d:%02d:%02d", months[month - 1], day,
                  int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return QString::fromLatin1(buf);
}

std::optional<QString> tick_string(double microseconds) {
    if (!std::isfinite(microseconds)) return std::nullopt;
    const double seconds = std::floor(microseconds / 1e6);
    if (!(seconds >= first_second && seconds <= last_second)) return std::nullopt;
    return format_seconds(static_cast<std::int64_t>(seconds));
}

}  // namespace

QVector<QString> DateAxis::tick_strings(const QVector<double>& values) {
    QVector<QString> texts;
    texts.reserve(values.size());
    for (double v : values) {
        auto text = tick_string(v);
        if (!text) return {};
        texts.append(*text);
    }
    return texts;
}

QVector<QString> DateAxis::createLabelVector(const QVector<double>& ticks, const QLocale&, QChar,
                                             int) {
    QVector<QString> texts = tick_strings(ticks);
    if (texts.size() != ticks.size()) texts = QVector<QString>(ticks.size());
    return texts;
}
