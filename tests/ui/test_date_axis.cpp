#include "ui/dateAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TickCase {
    double microseconds;
    const char* text;
};

class DateAxisText : public ::testing::TestWithParam<TickCase> {};

TEST_P(DateAxisText, ReadsTheStampAsWallClockTime) {
    const auto texts = DateAxis::tick_strings({GetParam().microseconds});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, DateAxisText,
    ::testing::Values(TickCase{0.0, "Jan-01 00:00:00"},
                      // Fractions of a second are dropped, not rounded.
                      TickCase{1999999.0, "Jan-01 00:00:01"},
                      TickCase{1700000000123456.0, "Nov-14 22:13:20"},
                      TickCase{1709208000000000.0, "Feb-29 12:00:00"},  // leap day
                      TickCase{951782400000000.0, "Feb-29 00:00:00"},   // 2000 is a leap year
                      TickCase{4107542400000000.0, "Mar-01 00:00:00"},  // 2100 is not
                      TickCase{1735689599999999.0, "Dec-31 23:59:59"},
                      // Before 1970 the second is still the one that has begun.
                      TickCase{-1.0, "Dec-31 23:59:59"},
                      TickCase{-62135596800000000.0, "Jan-01 00:00:00"},    // year 1
                      TickCase{253402300799000000.0, "Dec-31 23:59:59"}));  // year 9999

TEST(DateAxis, FormatsEveryValueOfAList) {
    const auto texts = DateAxis::tick_strings({0.0, 60e6, 3600e6, 86400e6 * 40});
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[1], "Jan-01 00:01:00");
    EXPECT_EQ(texts[2], "Jan-01 01:00:00");
    EXPECT_EQ(texts[3], "Feb-10 00:00:00");
}

class DateAxisFailure : public ::testing::TestWithParam<double> {};

TEST_P(DateAxisFailure, OneValueWithoutCalendarTimeLeavesTheWholeListWithoutTexts) {
    EXPECT_TRUE(DateAxis::tick_strings({0.0, GetParam(), 60e6}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Values, DateAxisFailure,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           253402300800000000.0,  // year 10000
                                           -62135596801000000.0,  // before year 1
                                           1e300));

TEST(DateAxis, AnAxisWhoseTicksHaveNoCalendarTimeShowsBlankTicksAndStillDraws) {
    QCustomPlot plot;
    plot.resize(400, 300);
    plot.xAxis->setTicker(QSharedPointer<DateAxis>(new DateAxis));
    plot.xAxis->setRange(1e200, 2e200);
    plot.replot();
    ASSERT_FALSE(plot.xAxis->tickVector().isEmpty());
    ASSERT_EQ(plot.xAxis->tickVectorLabels().size(), plot.xAxis->tickVector().size());
    for (const QString& text : plot.xAxis->tickVectorLabels()) EXPECT_TRUE(text.isEmpty());

    plot.xAxis->setRange(0, 120e6);
    plot.replot();
    ASSERT_FALSE(plot.xAxis->tickVectorLabels().isEmpty());
    EXPECT_EQ(plot.xAxis->tickVectorLabels().front(), "Jan-01 00:00:00");
}

}  // namespace
