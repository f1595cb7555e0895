// Calibration process on the user-interface side and its evaluation helpers: crystal
// choice, crystal list, relative maxima, acceptance rule and the peak list text.
#include "common/console.h"
#include "processors/calibrationProcess.h"
#include "test_ports.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a new process whose port listing holds PORT-A alone, so any other port name
// counts as unavailable.
class CalibrationOpen : public ::testing::Test {
  protected:
    CalibrationProcess process{ParserProcess(std::make_shared<ChannelSet>()),
                               testsupport::context_listing({"PORT-A"})};
};

// The return value tells about the port, not the crystal: with PORT-B the crystal is still named
// on the console and its index is still 1, though open() answers false.
TEST_F(CalibrationOpen, NamesTheCrystalAndAnswersThePortsAvailability) {
    struct Case {
        std::string port, crystal;
        bool available;
        int index;
    };
    for (const Case& c :
         {Case{"PORT-A", "@5MHz_QCM", true, 0}, Case{"PORT-A", "@10MHz_QCM", true, 1},
          Case{"PORT-B", "@10MHz_QCM", false, 1}}) {
        // A new capture for each case, so that the text compared is the output of one open() call.
        ConsoleCapture console;
        EXPECT_EQ(process.open(c.port, c.crystal), c.available) << c.port << c.crystal;
        EXPECT_EQ(process.crystal_index(), c.index);
        EXPECT_EQ(console.text(), " Selected Quartz Crystal Sensor: " + c.crystal + "\n");
    }
}

// The port is available here, so the false answer comes from the crystal alone. The name has to
// match in full: "5MHz" without the "@" and the "_QCM" is as unknown as "@7MHz_QCM".
TEST_F(CalibrationOpen, RefusesAnUnknownCrystalType) {
    for (const std::optional<std::string>& crystal :
         {std::optional<std::string>("@7MHz_QCM"), std::optional<std::string>("5MHz"),
          std::optional<std::string>()}) {
        ConsoleCapture console;
        EXPECT_FALSE(process.open("PORT-A", crystal));
        // A missing crystal is reported like an unknown one, with nothing after the colon and
        // space.
        EXPECT_EQ(console.text(),
                  " Warning: unknown quartz crystal sensor: " + crystal.value_or("") + "\n");
    }
}

// The list order is the reverse of crystal_index(): "@10MHz_QCM" stands first here but has index
// 1. A position in this list must not be used as the index.
TEST(CalibrationProcessTest, CrystalListOffersTenMegahertzFirst) {
    EXPECT_EQ(CalibrationProcess::get_speeds(),
              (std::vector<std::string>{"@10MHz_QCM", "@5MHz_QCM"}));
}

// With a distance of 2, the 5 at position 3 is compared with positions 1 to 5 and the 7 at
// position 6 with positions 4 to 8; both exceed all their neighbours. The phase peak at 14 has no
// amplitude peak beside it and is still reported.
TEST(CalibrationProcessTest, FindPeakSearchesAmplitudeAndPhaseIndependently) {
    const std::vector<double> freq = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const std::vector<double> mag = {9, 1, 1, 5, 1, 1, 7, 1, 1, 9};  // the ends never count
    const std::vector<double> phase = {0, 0, 0, 0, 4, 0, 0, 0, 0, 0};
    const FoundPeaks peaks = CalibrationProcess::FindPeak(freq, mag, phase, 2);
    EXPECT_EQ(peaks.mag_frequencies, (std::vector<double>{13, 16}));
    EXPECT_EQ(peaks.mag_values, (std::vector<double>{5, 7}));
    EXPECT_EQ(peaks.phase_frequencies, (std::vector<double>{14}));
    EXPECT_EQ(peaks.phase_values, (std::vector<double>{4}));
}

// Each 3 has the other within its distance, and a peak must be strictly greater than its
// neighbours, so the plateau gives none.
TEST(CalibrationProcessTest, EqualNeighboursWithinTheDistanceAreNoPeak) {
    const std::vector<double> freq = {1, 2, 3, 4, 5, 6};
    const std::vector<double> mag = {0, 1, 3, 3, 1, 0};
    EXPECT_TRUE(CalibrationProcess::FindPeak(freq, mag, mag, 2).mag_frequencies.empty());
}

// The number of peaks selects the range for the first one: five peaks need it strictly between 4
// and 6 MHz, three need it strictly between 9 and 11 MHz. Three peaks starting at 4.99 MHz
// therefore fail although five would pass.
TEST(CalibrationProcessTest, AcceptanceRule) {
    struct Case {
        std::vector<double> peaks;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{4990000, 14970000, 24950000, 34930000, 44910000}, true},
        {{4000001, 2e7, 3e7, 4e7, 5e7}, true},
        {{4000000, 2e7, 3e7, 4e7, 5e7}, false},  // the bounds are excluded
        {{6000000, 2e7, 3e7, 4e7, 5e7}, false},
        {{4990000, 14970000, 24950000, 34930000}, false},  // four peaks
        {{9980000, 29940000, 49900000}, true},
        {{9000000, 29940000, 49900000}, false},
        {{11000000, 29940000, 49900000}, false},
        {{4990000, 14970000, 24950000}, false},  // three peaks of a 5 MHz crystal
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalibrationProcess::peaks_acceptable(c.peaks), c.accepted)
            << CalibrationProcess::peak_list_text(c.peaks);
}

// Whole values keep one decimal, and large ones are written out without an exponent.
TEST(CalibrationProcessTest, PeakListText) {
    EXPECT_EQ(CalibrationProcess::peak_list_text({}), "[]");
    EXPECT_EQ(CalibrationProcess::peak_list_text({4995000.0}), "[4995000.0]");
    EXPECT_EQ(CalibrationProcess::peak_list_text({4995000.0, 14985000.5}),
              "[4995000.0, 14985000.5]");
}

// Both inputs are straight lines over 1 to 51 MHz, the amplitude rising from 3.1 to 8.1 and the
// phase falling from -2.2 to -12.2. A fitted polynomial can follow them fully, so what remains is
// rounding error. Their different slopes show that each array gets its own fit.
TEST(CalibrationProcessTest, BaselineCorrectionRemovesAPolynomialFromBoth) {
    std::vector<double> f, mag, ph;
    for (int i = 0; i <= 100; ++i) {
        const double x = 1e6 + i * 5e5;
        f.push_back(x);
        mag.push_back(3.0 + 1e-7 * x);
        ph.push_back(-2.0 - 2e-7 * x);
    }
    const auto corrected = CalibrationProcess::baseline_correction(f, mag, ph);
    ASSERT_EQ(corrected.first.size(), f.size());
    ASSERT_EQ(corrected.second.size(), f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_NEAR(corrected.first[i], 0.0, 1e-9);
        EXPECT_NEAR(corrected.second[i], 0.0, 1e-9);
    }
}

}  // namespace
