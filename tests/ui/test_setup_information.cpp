/*
 * Checks the texts of the set-up labels for a measurement and for a calibration, as whole strings
 * with their captions and font tags. The helper grid makes an evenly spaced frequency list like
 * the one a sweep uses, and expect_texts compares the nine texts in one fixed order that each
 * expected list has to follow.
 */
#include "ui/setupInformation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The first point is included, so the last one lies points - 1 steps further on: 4992500 + 500 *
// 16 = 5000500 for 501 points. Multiplying instead of adding up keeps rounding errors from growing
// along the list.
std::vector<double> grid(double first, double step, int points) {
    std::vector<double> g;
    for (int i = 0; i < points; ++i) g.push_back(first + step * i);
    return g;
}

void expect_texts(const SetupInformationTexts& t, const std::vector<std::string>& expected) {
    // This order, not the numbering of the fields, decides which expected line belongs to which
    // text. The index printed on a failure counts in it too.
    const std::string* shown[] = {&t.info1a, &t.info11, &t.info6, &t.info2, &t.info3,
                                  &t.info4,  &t.info4a, &t.info5, &t.info7};
    // Stops the helper here, because a longer list would read past the array and a shorter one
    // would leave texts unchecked.
    ASSERT_EQ(expected.size(), std::size(shown));
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(*shown[i], expected[i]) << i;
}

}  // namespace

TEST(SetupInformation, MeasurementFundamentalOfA5MHzCrystal) {
    // The range is the last point minus the first, 5000500 - 4992500 = 8000 Hz, and the sample
    // number counts the 500 steps between the 501 points.
    expect_texts(SetupInformation::measurement(5, "fundamental", 4998000.0, 16.0,
                                               grid(4992500.0, 16.0, 501)),
                 {"<font color=#0000ff > Device Setup </font>@5MHz_QCM",
                  "<font color=#0000ff > Operation Mode </font>Measurement Lunaro K-5",
                  "<font color=#0000ff > Frequency Value </font>4998000 Hz",
                  "<font color=#0000ff > Selected Frequency </font>fundamental",
                  "<font color=#0000ff > Start Frequency </font>4992500 Hz",
                  "<font color=#0000ff > Stop Frequency </font>5000500 Hz",
                  "<font color=#0000ff > Frequency Range </font>8000 Hz",
                  "<font color=#0000ff > Sample Rate </font>16 Hz",
                  "<font color=#0000ff > Sample Number </font>500"});
}

TEST(SetupInformation, FractionsAreDroppedNotRounded) {
    // Rounding would show in each number chosen here: 29994500.9 would become 29994501 and 27.96
    // would become 28.
    const auto t = SetupInformation::measurement(3, "3th Overtone", 29994500.9, 27.96,
                                                 grid(29981000.7, 27.96, 501));
    EXPECT_EQ(t.info1a, "<font color=#0000ff > Device Setup </font>@10MHz_QCM");
    EXPECT_EQ(t.info6, "<font color=#0000ff > Frequency Value </font>29994500 Hz");
    EXPECT_EQ(t.info3, "<font color=#0000ff > Start Frequency </font>29981000 Hz");
    EXPECT_EQ(t.info5, "<font color=#0000ff > Sample Rate </font>27 Hz");
}

TEST(SetupInformation, CrystalTypeFromTheNumberOfResonances) {
    // Only 5 and 3 resonances name a crystal; a count between them, such as 4, is not assigned to
    // the nearest type.
    const struct {
        std::size_t count;
        const char* crystal;
    } cases[] = {{5, "@5MHz_QCM"}, {3, "@10MHz_QCM"}, {0, ""}, {4, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SetupInformation::crystal_of(c.count), c.crystal) << c.count;
}

TEST(SetupInformation, CalibrationShowsTheWholeRange) {
    // The numbers belong together: 51000000 - 1000000 = 50000000 Hz, and steps of 1000 Hz divide
    // that into 50000 samples.
    expect_texts(SetupInformation::calibration("@5MHz_QCM"),
                 {"<font color=#0000ff > Device Setup </font>@5MHz_QCM",
                  "<font color=#0000ff > Operation Mode </font>Calibration Lunaro K-5",
                  "<font color=#0000ff > Frequency Value </font>Overall Frequency Range",
                  "<font color=#0000ff > Selected Frequency </font>Overall Frequency Range",
                  "<font color=#0000ff > Start Frequency </font>1000000 Hz",
                  "<font color=#0000ff > Stop Frequency </font>51000000 Hz",
                  "<font color=#0000ff > Frequency Range </font>50000000 Hz",
                  "<font color=#0000ff > Sample Rate </font>1000 Hz",
                  "<font color=#0000ff > Sample Number </font>50000"});
}

TEST(SetupInformation, EmptyGridGivesNoNumbersRatherThanGarbage) {
    // An empty grid has no first or last point to read, so the numbers derived from them must come
    // out as NaN.
    const auto t = SetupInformation::measurement(5, "fundamental", 4998000.0, 16.0, {});
    EXPECT_EQ(t.info3, "<font color=#0000ff > Start Frequency </font>nan Hz");
    EXPECT_EQ(t.info4a, "<font color=#0000ff > Frequency Range </font>nan Hz");
}
