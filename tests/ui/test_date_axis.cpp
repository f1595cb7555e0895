/*
 * Checks the texts a DateAxis puts on its ticks, given times in microseconds since 1970 and the
 * step between ticks. One parameterized suite reads a single stamp per case, the next test follows
 * the date across midnight, and a second suite feeds values that have no calendar date. The last
 * test drives a real QCustomPlot, so that the ticker and the axis are seen working together.
 * Expected times are UTC.
 */
#include "ui/dateAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One second in the axis unit, the microsecond. Steps in the cases are multiples of it: 60 * s is
// a minute, 86400 * s a day.
constexpr double s = DateAxis::second;

struct TickCase {
    const char* name;
    double microseconds;
    double step;
    const char* text;
};

class DateAxisText : public ::testing::TestWithParam<TickCase> {};

// A first tick always carries its date, below the time of day.
TEST_P(DateAxisText, ReadsTheStampAsWallClockTime) {
    // A list of one tick, so its text always carries the date and the stamp alone decides the
    // result.
    const auto texts = DateAxis::tick_texts({GetParam().microseconds}, GetParam().step);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, DateAxisText,
    ::testing::Values(TickCase{"epoch", 0.0, s, "00:00:00\nJan-01"},
                      // Fractions of a second are dropped, not rounded.
                      TickCase{"fraction", 1999999.0, s, "00:00:01\nJan-01"},
                      TickCase{"recent", 1700000000123456.0, s, "22:13:20\nNov-14"},
                      TickCase{"leap_day", 1709208000000000.0, s, "12:00:00\nFeb-29"},
                      TickCase{"leap_2000", 951782400000000.0, s, "00:00:00\nFeb-29"},
                      TickCase{"no_leap_2100", 4107542400000000.0, s, "00:00:00\nMar-01"},
                      TickCase{"year_end", 1735689599999999.0, s, "23:59:59\nDec-31"},
                      // Before 1970 the second is still the one that has begun.
                      TickCase{"before_1970", -1.0, s, "23:59:59\nDec-31"},
                      TickCase{"year_1", -62135596800000000.0, s, "00:00:00\nJan-01"},
                      TickCase{"year_9999", 253402300799000000.0, s, "23:59:59\nDec-31"},
                      // Minutes and more: no seconds; a day and more: the date alone.
                      TickCase{"minute_step", 1700000000123456.0, 60 * s, "22:13\nNov-14"},
                      TickCase{"day_step", 1700000000123456.0, 86400 * s, "Nov-14"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DateAxis, TheDateAppearsOnlyWhereTheDayChanges) {
    // 1700006400 s is 19676 whole days of 86400 s, hence midnight of Nov-15; an hour less gives
    // 23:00. The third tick, an hour on, is that midnight and must show the new date.
    const double evening = 1700006400e6 - 3600e6;  // Nov-14 23:00:00
    const auto texts = DateAxis::tick_texts(
        {evening, evening + 1800e6, evening + 3600e6, evening + 5400e6}, 1800e6);
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], "23:00\nNov-14");
    EXPECT_EQ(texts[1], "23:30");
    EXPECT_EQ(texts[2], "00:00\nNov-15");
    EXPECT_EQ(texts[3], "00:30");
}

TEST(DateAxis, RoundStepsRunFromASecondToDays) {
    const std::vector<double>& steps = DateAxis::round_steps();
    const double expected_start[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                     600, 900, 1800, 3600, 7200, 21600, 43200, 86400, 172800};
    // Strictly more steps than listed: the loop may index safely, and the list must go on beyond
    // two days.
    ASSERT_GT(steps.size(), std::size(expected_start));
    for (std::size_t i = 0; i < std::size(expected_start); ++i)
        EXPECT_EQ(steps[i], expected_start[i] * s) << i;
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

class DateAxisFailure : public ::testing::TestWithParam<double> {};

// The good neighbours 0 and 60e6 lose their texts too: the result is an empty list, not one with a
// gap. The limits are tight, as 253402300799 s still reads as Dec-31 in the suite above and one
// second more fails.
TEST_P(DateAxisFailure, OneValueWithoutCalendarTimeLeavesTheWholeListWithoutTexts) {
    EXPECT_TRUE(DateAxis::tick_texts({0.0, GetParam(), 60e6}, s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Values, DateAxisFailure,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           253402300800000000.0,  // year 10000
                                           -62135596801000000.0,  // before year 1
                                           1e300));

TEST(DateAxis, AnAxisWhoseTicksHaveNoCalendarTimeShowsNoTextsAndStillDraws) {
    QCustomPlot plot;
    plot.resize(400, 300);
    auto ticker = QSharedPointer<DateAxis>(new DateAxis);
    ticker->set_axis(plot.xAxis);
    plot.xAxis->setTicker(ticker);
    // The range starts 10 s before the year 10000 and ends 100 s after it.
    plot.xAxis->setRange(253402300790e6, 253402300900e6);  // runs past the year 9999
    plot.replot();
    // Labels belong to ticks by index, so the blank ones must still match the ticks in number.
    ASSERT_EQ(plot.xAxis->tickVectorLabels().size(), plot.xAxis->tickVector().size());
    for (const QString& text : plot.xAxis->tickVectorLabels()) EXPECT_TRUE(text.isEmpty());

    // The same ticker must recover once its range is back within the calendar.
    plot.xAxis->setRange(0, 120e6);
    plot.replot();
    ASSERT_FALSE(plot.xAxis->tickVectorLabels().isEmpty());
    const QString first = plot.xAxis->tickVectorLabels().front();
    EXPECT_TRUE(first.startsWith("00:00") && first.endsWith("\nJan-01")) << first.toStdString();
}

}  // namespace
