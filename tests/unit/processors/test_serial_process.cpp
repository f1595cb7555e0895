// Measurement process configured on the user-interface side: resonance choice, sweep
// plans, resonance list, calibration file choice, progress bar frames and timestamps.
#include "common/console.h"
#include "common/consoleProgressBar.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "common/numericTable.h"
#include "processors/serialProcess.h"
#include "test_ports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The five rows are 1, 3, 5, 7 and 9 times 4995000, in rising order. The number of rows matters as
// much as the values: five select the 5 MHz tables and three the 10 MHz ones.
const std::vector<double> peaks5 = {4995000.0, 14985000.0, 24975000.0, 34965000.0, 44955000.0};
const std::vector<double> peaks10 = {10000000.0, 30000000.0, 50000000.0};

// A two-column peak-frequency file as the calibration writes it.
void write_peak_file(const std::vector<double>& peaks) {
    // An existing directory is no error here, so a test may call this helper again to replace the
    // peak file halfway through.
    fs::create_directories(Constants::csv_calibration_export_path);
    std::string text;
    // Both columns carry the same value. Later tests compare the loaded peaks with exact equality,
    // so the text has to keep enough digits to give back the same double.
    for (double p : peaks) text += NumberFormat::sci18(p) + " " + NumberFormat::sci18(p) + "\n";
    testsupport::write_file(Constants::cvs_peakfrequencies_path(), text);
}

// Members are built in the order they are declared and destroyed in reverse. The directory
// therefore exists before the process and outlives it, and the channels are ready when the parser
// is built from them.
class SerialProcessTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir{true};
    std::shared_ptr<ChannelSet> channels = std::make_shared<ChannelSet>();
    // The injected listing knows a single port, so opening does not depend on the machine's real
    // ports.
    SerialProcess process{ParserProcess(channels), testsupport::context_listing({"PORT-A"})};
};

// Tests compare the whole console text with this string, so the leading space and the final line
// end count. For 4995000.0 the number is printed as "4995000.0".
std::string warning_for(double fundamental) {
    return " Warning: wrong frequency selection, set default to " +
           NumberFormat::round_trip(fundamental) + " Hz Fundamental\n";
}

// An absent speed and an empty one are separate inputs, hence the optional; both end at row 0 with
// a warning.
struct ChoiceCase {
    const char* label;
    std::optional<std::string> speed;
    int index;
    bool warned;
};

class ResonanceChoice : public SerialProcessTest,
                        public ::testing::WithParamInterface<ChoiceCase> {};

// A bad speed does not make open fail: it still answers true for the available port, and only the
// console tells of the fallback.
TEST_P(ResonanceChoice, PicksTheRowOrWarnsAndFallsBackToTheFundamental) {
    write_peak_file(peaks5);
    ConsoleCapture console;
    EXPECT_TRUE(process.open("PORT-A", GetParam().speed));
    EXPECT_EQ(process.overtone_index(), GetParam().index);
    EXPECT_EQ(console.text(), GetParam().warned ? warning_for(peaks5[0]) : "");
}

// The choice compares numbers, not texts: " 2.4975e7 " finds row 2 just as "24975000.0" does. The
// text "nan" can match no row, because NaN is unequal to everything, so it takes the fallback.
INSTANTIATE_TEST_SUITE_P(
    Speeds, ResonanceChoice,
    ::testing::Values(ChoiceCase{"none", std::nullopt, 0, true},
                      ChoiceCase{"not_a_number", std::string("fundamental"), 0, true},
                      ChoiceCase{"empty", std::string(""), 0, true},
                      ChoiceCase{"not_in_the_file", std::string("123.0"), 0, true},
                      ChoiceCase{"nan", std::string("nan"), 0, true},
                      ChoiceCase{"third_row", std::string("24975000.0"), 2, false},
                      ChoiceCase{"third_row_other_spelling", std::string(" 2.4975e7 "), 2, false},
                      ChoiceCase{"fundamental", std::string("4995000.0"), 0, false},
                      ChoiceCase{"ninth", std::string("44955000.0"), 4, false}),
    [](const auto& p) { return std::string(p.param.label); });

// A row repeated or out of order would give one resonance another's name and window: the
// file is refused, naming the row's line, before any choice is made.
TEST_F(SerialProcessTest, APeakFileWhoseRowsDoNotRiseIsRefused) {
    // Both lists go wrong at the third row: one repeats 14985000, the other drops from 24975000 to
    // 14985000. The requested speed is itself a value in the file, so a missing match cannot
    // explain the error.
    for (const std::vector<double>& peaks :
         {std::vector<double>{4995000.0, 14985000.0, 14985000.0, 34965000.0, 44955000.0},
          std::vector<double>{4995000.0, 24975000.0, 14985000.0, 34965000.0, 44955000.0}}) {
        write_peak_file(peaks);
        ConsoleCapture console;
        try {
            process.open("PORT-A", std::string("14985000.0"));
            // ADD_FAILURE records the failure and goes on, so the second list is still tried; FAIL
            // would leave the test here.
            ADD_FAILURE() << "no error";
        } catch (const NumericTableError& e) {
            EXPECT_NE(std::string(e.what()).find("PeakFrequencies.txt: line 3: peak frequency "),
                      std::string::npos)
                << e.what();
        }
        // Silence shows that the refusal did not pass through the fallback and its warning.
        EXPECT_EQ(console.text(), "");
    }
}

// An unknown, empty or absent port gives false rather than an exception, even though the peak file
// is good.
TEST_F(SerialProcessTest, OpenAnswersThePortsAvailability) {
    write_peak_file(peaks5);
    EXPECT_TRUE(process.open("PORT-A", std::string("4995000.0")));
    EXPECT_FALSE(process.open("PORT-B", std::string("4995000.0")));
    EXPECT_FALSE(process.open(std::string(""), std::string("4995000.0")));
    EXPECT_FALSE(process.open(std::nullopt, std::string("4995000.0")));
}

TEST_F(SerialProcessTest, OpenWithoutAPeakFileFailsWithTheFileNamed) {
    try {
        process.open("PORT-A", std::string("4995000.0"));
        FAIL() << "expected a file error";
    } catch (const NumericTableError& e) {
        EXPECT_NE(std::string(e.what()).find(Constants::cvs_peakfrequencies_path()),
                  std::string::npos);
    }
}

// The numeric columns hang together for 501 samples: the step is the band divided by 500, and the
// spline has one point per hertz plus one. A band of 8000 gives 16 and 8001.
struct PlanCase {
    const char* label;
    bool ten_mhz;
    int index;
    const char* name;
    double band;
    double fStep;
    std::int64_t spline_points;
    int sg_window;
    double factor;
};

class SweepPlans : public SerialProcessTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(SweepPlans, FollowTheOvertoneTables) {
    const PlanCase& c = GetParam();
    const auto& peaks = c.ten_mhz ? peaks10 : peaks5;
    write_peak_file(peaks);
    // The peak's round-trip text is used as the speed, so the choice lands on exactly this row.
    ASSERT_TRUE(process.open("PORT-A", NumberFormat::round_trip(peaks[c.index])));
    // Capturing starts after open, which leaves only what get_frequencies prints.
    ConsoleCapture console;
    const SweepPlan plan = process.get_frequencies(Constants::argument_default_samples);

    EXPECT_EQ(console.text(),
              c.ten_mhz ? " Lunaro Device setup: @10MHz\n" : " Lunaro Device setup: @5MHz\n");
    EXPECT_EQ(plan.overtone_name, c.name);
    EXPECT_EQ(plan.overtone_value, peaks[c.index]);
    // Row i of the peak file is harmonic 2i + 1 of the fundamental in row 0.
    EXPECT_EQ(plan.harmonic, 2 * c.index + 1);
    EXPECT_EQ(plan.fundamental_hz, peaks.front());
    EXPECT_EQ(plan.fStep, c.fStep);
    EXPECT_EQ(plan.Spline_points, c.spline_points);
    EXPECT_EQ(plan.SG_window, c.sg_window);
    EXPECT_EQ(plan.Spline_factor, c.factor);
    // The size is asserted first because front and back of an empty vector are undefined.
    ASSERT_EQ(plan.readFREQ.size(), 501u);
    EXPECT_EQ(plan.readFREQ.back() - plan.readFREQ.front(), c.band);
    // The comparison is exact, so the expected value multiplies before it adds; another order of
    // operations could round differently.
    for (std::size_t i = 0; i < plan.readFREQ.size(); ++i)
        ASSERT_EQ(plan.readFREQ[i], static_cast<double>(i) * plan.fStep + plan.readFREQ.front());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepPlans,
    ::testing::Values(
        PlanCase{"mhz5_fundamental", false, 0, "fundamental", 8000, 16, 8001, 9, 0.05},
        PlanCase{"mhz5_3th", false, 1, "3th Overtone", 10000, 20, 10001, 11, 0.01},
        PlanCase{"mhz5_5th", false, 2, "5th Overtone", 12500, 25, 12501, 11, 0.01},
        PlanCase{"mhz5_7th", false, 3, "7th Overtone", 52500, 105, 52501, 33, 0.01},
        PlanCase{"mhz5_9th", false, 4, "9th Overtone", 5100000, 10200, 5100001, 5, 0.5},
        PlanCase{"mhz10_fundamental", true, 0, "fundamental", 10000, 20, 10001, 11, 0.01},
        PlanCase{"mhz10_3th", true, 1, "3th Overtone", 16000, 32, 16001, 11, 0.01},
        PlanCase{"mhz10_5th", true, 2, "5th Overtone", 26000, 52, 26001, 19, 0.01}),
    [](const auto& p) { return std::string(p.param.label); });

// The band is not centred on the peak: it starts 5500 Hz below 4995000 and ends 2500 Hz above.
TEST_F(SerialProcessTest, FundamentalBandOfA4995kHzCrystal) {
    write_peak_file(peaks5);
    ASSERT_TRUE(process.open("PORT-A", std::string("4995000.0")));
    ConsoleCapture console;
    const SweepPlan plan = process.get_frequencies(501);
    EXPECT_EQ(plan.readFREQ.front(), 4989500.0);
    EXPECT_EQ(plan.readFREQ.back(), 4997500.0);
    // Printed on every call: the Worker's call and the run's own.
    process.get_frequencies(501);
    EXPECT_EQ(console.text(), " Lunaro Device setup: @5MHz\n Lunaro Device setup: @5MHz\n");
}

TEST_F(SerialProcessTest, PeakFileOfNeitherCrystalHasNoPlan) {
    // Four rows fit neither five nor three. Opening still succeeds, and the error comes when a
    // plan or calibration file is asked for.
    write_peak_file({4995000.0, 14985000.0, 24975000.0, 34965000.0});
    ASSERT_TRUE(process.open("PORT-A", std::string("4995000.0")));
    EXPECT_THROW(process.get_frequencies(501), std::exception);
    EXPECT_THROW(SerialProcess::load_calibration_file(), std::exception);
}

// The half hertz in the first row shows that the list does not round. The loader keeps the file's
// rising order; only the list of speeds is reversed.
TEST_F(SerialProcessTest, ResonanceListIsHighestFirstInRoundTripTexts) {
    write_peak_file({4995000.5, 14985000.0, 24975000.0, 34965000.0, 44955000.0});
    EXPECT_EQ(SerialProcess::get_speeds(),
              (std::vector<std::string>{"44955000.0", "34965000.0", "24975000.0", "14985000.0",
                                        "4995000.5"}));
    EXPECT_EQ(SerialProcess::load_frequencies_file().front(), 4995000.5);
}

TEST_F(SerialProcessTest, CalibrationFileFollowsThePeakCount) {
    // Distinct contents tell the two calibration files apart.
    fs::create_directories(Constants::csv_calibration_export_path);
    // Both calibration files stay in place throughout, so the switch from one to the other can
    // come only from rewriting the peak file. The columns are frequency, amplitude and phase.
    testsupport::write_file(Constants::csv_calibration_path(), "1 5 50\n2 5 50\n");
    testsupport::write_file(Constants::csv_calibration_path10(), "1 10 100\n2 10 100\n");

    write_peak_file(peaks5);
    EXPECT_EQ(SerialProcess::load_calibration_file().amplitude, (std::vector<double>{5, 5}));
    write_peak_file(peaks10);
    const CalibrationData ten = SerialProcess::load_calibration_file();
    EXPECT_EQ(ten.frequency, (std::vector<double>{1, 2}));
    EXPECT_EQ(ten.amplitude, (std::vector<double>{10, 10}));
    EXPECT_EQ(ten.phase, (std::vector<double>{100, 100}));
}

TEST_F(SerialProcessTest, BaselineOfTheCalibrationAmplitude) {
    fs::create_directories(Constants::csv_calibration_export_path);
    std::string text;
    // Amplitude 2 + 3e-6 f over 1..51 MHz: the degree-8 fit reproduces the line.
    for (int i = 0; i <= 50; ++i) {
        const double f = 1e6 + i * 1e6;
        text += NumberFormat::sci18(f) + " " + NumberFormat::sci18(2 + 3e-6 * f) + " 0\n";
    }
    testsupport::write_file(Constants::csv_calibration_path(), text);
    write_peak_file(peaks5);
    const Polynomial baseline = SerialProcess::baseline_coeffs();
    // A degree-8 polynomial has nine coefficients, even when the data are a straight line. At
    // 4995000 Hz that line gives 2 + 14.985 = 16.985.
    EXPECT_EQ(baseline.raw_coefficients().size(), 9u);
    EXPECT_NEAR(baseline(4995000.0), 2 + 3e-6 * 4995000.0, 1e-6);
}

// -- progress bar -----------------------------------------------------------------------

struct FrameCase {
    int value;
    long elapsed;
    const char* frame;
};

class ProgressFrames : public ::testing::TestWithParam<FrameCase> {};

// The bar is 25 characters wide for a total of 50. A value of 25 would fill 12.5 of them and shows
// 12, while 60 is held at 100%. Elapsed seconds become h:mm:ss, so 3725 reads 1:02:05.
TEST_P(ProgressFrames, BarPercentageAndElapsedTime) {
    EXPECT_EQ(ConsoleProgressBar::render(GetParam().value, 50, GetParam().elapsed),
              GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Warmup, ProgressFrames,
    ::testing::Values(FrameCase{0, 0, "                            0% 0:00:00"},
                      FrameCase{10, 3, ">>>>>                      20% 0:00:03"},
                      FrameCase{25, 75, ">>>>>>>>>>>>               50% 0:01:15"},
                      FrameCase{50, 3725, ">>>>>>>>>>>>>>>>>>>>>>>>> 100% 1:02:05"},
                      FrameCase{60, 0, ">>>>>>>>>>>>>>>>>>>>>>>>> 100% 0:00:00"}));

TEST(ConsoleProgressBarTest, FramesAreOverwrittenAndFinishEndsTheLine) {
    ConsoleCapture console;
    ConsoleProgressBar bar(50);
    bar.start();
    bar.finish();
    const std::string text = console.text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), ' ');
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("  0% "), std::string::npos);
    EXPECT_NE(text.find(">>>>>>>>>>>>>>>>>>>>>>>>> 100% "), std::string::npos);
    // One carriage return belongs to each of the two frames, from start and finish. The first
    // captured character is a blank of the empty bar, so no return precedes it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2);
}

}  // namespace
