/*
 * Checks, mostly with tables, how the numbers of one tick become the colour, the texts and the
 * progress on screen; a progress bar is the one widget involved. The measurement and calibration
 * functions take the completed percentage of the previous status and return the new one, which the
 * caller hands back on the next tick. Further tests cover the texts for a missing or damaged
 * calibration and for a run that ended by itself, where a reason put into the information bar has
 * to be escaped.
 */
#include "ui/statusDisplay.h"

#include <gtest/gtest.h>
#include <QProgressBar>

#include <limits>

namespace {

// Stands for a value that has not arrived yet. NaN compares unequal even to itself, so the tests
// look at the texts made from it and not at the number.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const std::string yellow = "background: #ffff00; padding: 1px; border: 1px solid #cccccc";
const std::string red = "background: #ff0000; padding: 1px; border: 1px solid #cccccc";
const std::string green = "background: #00ff72; padding: 1px; border: 1px solid #cccccc";

// Puts the text in as it is. A case whose reason contains <, > or & therefore has to pass it
// already escaped.
std::string bar(const std::string& colour, const std::string& text) {
    return "<font color=#0000ff> Infobar </font><font color=" + colour + ">" + text + "</font>";
}

const std::string both_text =
    "Warning: unable to apply half-power bandwidth method, lower and upper cut-off frequency not "
    "found";
const std::string left_text =
    "Warning: unable to apply half-power bandwidth method, lower cut-off frequency (left side) not "
    "found";
const std::string right_text =
    "Warning: unable to apply half-power bandwidth method, upper cut-off frequency (right side) "
    "not found";

}  // namespace

TEST(MeasurementStatus, DecisionTable) {
    // A raised cut-off flag decides first and gives a red warning: the values are blank in the
    // warm-up cases at sweep 7 and dashes at sweep 60, even though numbers are there. Without a
    // flag, missing values at sweep 0 read as processing and the cases at sweep 60 as monitoring.
    const struct {
        const char* name;
        // Filled by position: frequency, dissipation, temperature, left and right cut-off flag,
        // sweep index, whether a reference is on, the reference frequency and dissipation, and the
        // completed percentage of the previous status.
        StatusDisplay::MeasurementInput in;
        // Frequency and temperature are rounded to two decimals and dissipation to four in units
        // of 1e-06, keeping at least one decimal: 3.456789e-05 gives 34.5679e-06 and 1e-5 gives
        // 10.0e-06. With a reference on, frequency and dissipation are differences, so 10000001.5
        // - 10000000.0 gives 1.5 Hz, while the temperature stays absolute.
        std::string style, word, infobar, frequency, dissipation, temperature;
    } cases[] = {
        {"first tick",
         {nan, nan, nan, 0, 0, 0, false, 0, 0, 0},
         yellow,
         "Processing",
         bar("#000000", "Please wait, processing early data..."),
         "processing...",
         "processing...",
         "processing..."},
        {"warm-up, left flag",
         {nan, nan, nan, 1, 0, 7, false, 0, 0, 0},
         red,
         "Warning",
         bar("#ff0000", left_text),
         "",
         "",
         ""},
        {"warm-up, right flag",
         {nan, nan, nan, 0, 1, 7, false, 0, 0, 0},
         red,
         "Warning",
         bar("#ff0000", right_text),
         "",
         "",
         ""},
        {"monitoring, both flags",
         {4998000.0, 3e-5, 25.0, 1, 1, 60, false, 0, 0, 100},
         red,
         "Warning",
         bar("#ff0000", both_text),
         "-",
         "-",
         "-"},
        {"monitoring",
         {10004567.891, 3.456789e-05, 25.456, 0, 0, 60, false, 0, 0, 100},
         green,
         "Monitoring",
         bar("#000000", "Monitoring!"),
         "10004567.89 Hz",
         "34.5679e-06",
         "25.46 °C"},
        {"whole values",
         {4998000.0, 1e-5, 25.0, 0, 0, 60, false, 0, 0, 100},
         green,
         "Monitoring",
         bar("#000000", "Monitoring!"),
         "4998000.0 Hz",
         "10.0e-06",
         "25.0 °C"},
        {"reference on, 1.5 Hz above",
         {10000001.5, 3.5e-05, 24.5, 0, 0, 60, true, 10000000.0, 3e-05, 100},
         green,
         "Monitoring",
         bar("#000000", "Monitoring!"),
         "1.5 Hz",
         "5.0e-06",
         "24.5 °C"},
        {"reference on, just below",
         {10000000.0, 3e-05, 24.5, 0, 0, 60, true, 10000000.004, 3e-05, 100},
         green,
         "Monitoring",
         bar("#000000", "Monitoring!"),
         "-0.0 Hz",
         "0.0e-06",
         "24.5 °C"},
        {"dissipation and temperature NaN",
         {4998000.0, nan, nan, 0, 0, 60, false, 0, 0, 100},
         green,
         "Monitoring",
         bar("#000000", "Monitoring!"),
         "4998000.0 Hz",
         "nane-06",
         "nan °C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusView v = StatusDisplay::measurement(c.in).view;
        EXPECT_EQ(v.style, c.style);
        EXPECT_EQ(v.infostatus, "<font color=#000000 > Program Status </font>" + c.word);
        EXPECT_EQ(v.infobar, c.infobar);
        // A difference of -0.004 Hz rounds to zero but keeps its sign, which is why the table
        // expects "-0.0 Hz".
        EXPECT_EQ(v.l7, "<font color=#0000ff > Resonance Frequency </font>" + c.frequency);
        // The exponent is fixed text behind the scaled number, so a NaN dissipation reads
        // "nane-06".
        EXPECT_EQ(v.l6, "<font color=#0000ff > Dissipation </font>" + c.dissipation);
        EXPECT_EQ(v.l6a, "<font color=#0000ff > Temperature </font>" + c.temperature);
    }
}

// A data file that could not be written is said in red, whatever the bar would say, with
// the reason as plain text.
TEST(MeasurementStatus, AFailedWriteOverridesTheInformationBar) {
    const std::string reason = "cannot open logged_data/x<1>.csv: Is a directory";
    // Three states with different bars of their own: early data, monitoring and a cut-off warning.
    // The loop variable is a copy because the elements of the braced list are const and the
    // failure is added afterwards.
    for (StatusDisplay::MeasurementInput in :
         {StatusDisplay::MeasurementInput{nan, nan, nan, 0, 0, 3, false, 0, 0, 0},
          StatusDisplay::MeasurementInput{4998000.0, 1e-5, 25.0, 0, 0, 60, false, 0, 0, 100},
          StatusDisplay::MeasurementInput{4998000.0, 1e-5, 25.0, 1, 0, 60, false, 0, 0, 100}}) {
        in.write_failure = reason;
        EXPECT_EQ(StatusDisplay::measurement(in).view.infobar,
                  bar("#ff0000",
                      "Data not saved: cannot open logged_data/x&lt;1&gt;.csv: Is a directory"));
    }
}

TEST(MeasurementStatus, ProgressFollowsTheSweepIndexUpToTheWarmUp) {
    // Completed is twice the sweep index, held at 100 from index 50 on, and progress is 2 more:
    // index 49 gives 98 and 100, index 50 gives 100 and 102. The earlier percentage does not hold
    // the new one up, so index 0 goes from 100 back to 0.
    const struct {
        std::int64_t sweep_index;
        int completed_before, completed, progress;
    } cases[] = {
        {0, 0, 0, 2},        {1, 0, 2, 4},          {49, 96, 98, 100}, {50, 98, 100, 102},
        {51, 100, 100, 102}, {5000, 100, 100, 102}, {0, 100, 0, 2} /* a new run's first status */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sweep_index);
        const auto s = StatusDisplay::measurement(
            {nan, nan, nan, 0, 0, c.sweep_index, false, 0, 0, c.completed_before});
        EXPECT_EQ(s.completed, c.completed);
        EXPECT_EQ(s.view.progress, c.progress);
    }
}

// The bar keeps its last value when a tick hands it 102: a value outside its range is
// ignored, so the bar never shows more than 100.
TEST(MeasurementStatus, ProgressBeyondTheRangeLeavesTheBarAtItsValue) {
    // A new QProgressBar has the range 0 to 100, so 102 lies outside it. Within this test the name
    // hides the helper function bar.
    QProgressBar bar;
    int completed = 0;
    for (std::int64_t k : {48, 49, 50, 51, 52}) {
        const auto s = StatusDisplay::measurement({nan, nan, nan, 0, 0, k, false, 0, 0, completed});
        completed = s.completed;
        bar.setValue(s.view.progress);
        // Index 48 sets 2 * 48 + 2 = 98 and index 49 sets 100. From index 50 on the bar is handed
        // 102 and stays at 100.
        EXPECT_EQ(bar.value(), k < 49 ? 2 * k + 2 : 100) << k;
    }
}

TEST(CalibrationStatus, OutcomeTable) {
    using O = StatusDisplay::Outcome;
    const std::string wait =
        "The operation might take just over a minute to complete... please wait...";
    // As long as the outcome flags are NaN the state is pending, even if the status already
    // reports an error, because either of the two may be drained first. Once they are numbers, a
    // failed run is judged before failed peaks, and only 0 for both is a success.
    const struct {
        const char* name;
        // Filled by position: the error flag of the status, the section index, the outcome flags
        // for a failed run and for failed peaks, the completed percentage of the previous status
        // and, if known, the reason.
        StatusDisplay::CalibrationInput in;
        O outcome;
        // Without a reason, a failed run reads "empty buffer/ValueError" if the status flag is set
        // as well and "ValueError" if it is not. A reason takes the place of these words, escaped,
        // and the advice to repeat the calibration stays behind it.
        std::string style, word, infobar;
    } cases[] = {
        {"no outcome yet",
         {0, 3, nan, nan, 20},
         O::pending,
         yellow,
         "Calibration Processing",
         bar("#000000", wait)},
        {"section failed, flag not yet drained",
         {1, 3, nan, nan, 20},
         O::pending,
         yellow,
         "Calibration Processing",
         bar("#000000", wait)},
        {"section failed",
         {1, 4, 1, 0, 30},
         O::warning,
         red,
         "Calibration Warning",
         bar("#ff0000",
             "Calibration Warning: empty buffer/ValueError! Please, repeat the Calibration "
             "after disconnecting/reconnecting Device!")},
        {"success",
         {0, 9, 0, 0, 90},
         O::success,
         green,
         "Calibration Success",
         bar("#000000", "Calibration Success for baseline correction!")},
        {"outcome drained before the failing status",
         {0, 4, 1, 0, 30},
         O::warning,
         red,
         "Calibration Warning",
         bar("#ff0000",
             "Calibration Warning: ValueError! Please, repeat the Calibration after "
             "disconnecting/reconnecting Device!")},
        {"incompatible peaks",
         {0, 9, 0, 1, 90},
         O::warning,
         red,
         "Calibration Warning",
         bar("#ff0000",
             "Calibration Warning: Error during Peak Detection, incompatible peaks number or "
             "frequencies! Please, repeat the Calibration!")},
        {"section failed with its reason",
         {1, 4, 1, 0, 30, "calibration section 5 of 10 failed: time-out <30 s>"},
         O::warning,
         red,
         "Calibration Warning",
         bar("#ff0000",
             "Calibration Warning: calibration section 5 of 10 failed: time-out &lt;30 s&gt;! "
             "Please, repeat the Calibration after disconnecting/reconnecting Device!")},
        {"outcome with its reason drained before the failing status",
         {0, 4, 1, 0, 30, "calibration section 5 of 10 failed: Device disconnected: COM3"},
         O::warning,
         red,
         "Calibration Warning",
         bar("#ff0000",
             "Calibration Warning: calibration section 5 of 10 failed: Device disconnected: "
             "COM3! Please, repeat the Calibration after disconnecting/reconnecting Device!")},
        {"error flag and failed peaks: first row wins",
         {1, 9, 1, 1, 90},
         O::warning,
         red,
         "Calibration Warning",
         bar("#ff0000",
             "Calibration Warning: empty buffer/ValueError! Please, repeat the Calibration "
             "after disconnecting/reconnecting Device!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = StatusDisplay::calibration(c.in);
        EXPECT_EQ(s.outcome, c.outcome);
        EXPECT_EQ(s.view.style, c.style);
        // This font tag has no space before its closing bracket, while the measurement status has
        // one. Whole strings are compared, so the two must not be made alike on one side only.
        EXPECT_EQ(s.view.infostatus, "<font color=#000000> Program Status </font>" + c.word);
        EXPECT_EQ(s.view.infobar, c.infobar);
        // The calibration captions differ from the measurement ones; values never show.
        EXPECT_EQ(s.view.l7, "<font color=#0000ff>  Resonance Frequency </font>not available");
        EXPECT_EQ(s.view.l6, "<font color=#0000ff>  Dissipation </font>not available");
        EXPECT_EQ(s.view.l6a, "<font color=#0000ff > Temperature </font>not available");
    }
}

// A peak detection that does not fit the crystal type says what it found and what to
// check; without the found peaks the general text stays.
TEST(CalibrationStatus, IncompatiblePeaksSayWhatWasFound) {
    // The crystal type sets what is expected: 5 peaks for @5MHz_QCM and 3 for @10MHz_QCM. The
    // right number alone is not enough: five peaks that start at 7000000 Hz still fail, because
    // the first one has to lie between 4 and 6 MHz.
    const struct {
        const char* crystal;
        // No value means that the positions are not known, which leaves the general text. An empty
        // vector means that the search found nothing, which reads "0 found" without a list of
        // frequencies.
        std::optional<std::vector<double>> peaks;
        std::string bar_text;
    } cases[] = {
        {"@10MHz_QCM", std::vector<double>{4995000.0},
         "3 peaks expected for @10MHz_QCM, 1 found at 4995000 Hz: check the quartz sensor type"},
        {"@5MHz_QCM", std::vector<double>{9990000.0, 29970000.0, 49950000.0},
         "5 peaks expected for @5MHz_QCM, 3 found at 9990000, 29970000, 49950000 Hz: check the "
         "quartz sensor type"},
        {"@5MHz_QCM", std::vector<double>{},
         "5 peaks expected for @5MHz_QCM, 0 found: check the quartz sensor type"},
        {"@5MHz_QCM",
         std::vector<double>{7000000.0, 21000000.0, 35000000.0, 42000000.0, 49000000.0},
         "the first peak of @5MHz_QCM is expected between 4 and 6 MHz, 5 found at 7000000, "
         "21000000, 35000000, 42000000, 49000000 Hz: check the quartz sensor type"},
        {"@10MHz_QCM", std::nullopt,
         "Error during Peak Detection, incompatible peaks number or frequencies! Please, "
         "repeat the Calibration!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar_text);
        // The run itself went through, flag 0, and the peak detection failed, flag 1; with the
        // first flag set the peaks would not be mentioned. The crystal and the peaks are added by
        // name below.
        StatusDisplay::CalibrationInput in{0, 9, 0, 1, 90};
        in.crystal = c.crystal;
        in.peaks = c.peaks;
        const auto s = StatusDisplay::calibration(in);
        EXPECT_EQ(s.outcome, StatusDisplay::Outcome::warning);
        EXPECT_EQ(s.view.infobar, bar("#ff0000", "Calibration Warning: " + c.bar_text));
    }
}

TEST(CalibrationStatus, ProgressByTensOfTheSectionIndex) {
    // Completed is ten times the section index and progress is 10 more: section 3 gives 30 and 40.
    // The step from 10 to 30 in that case shows that skipped sections do no harm, as the value
    // comes from the index and is not added up. Index 10 leaves completed at 90, so the progress
    // stays at 100 here and does not pass it as in a measurement.
    const struct {
        std::int64_t section;
        int completed_before, completed, progress;
    } cases[] = {
        {0, 0, 0, 10}, {1, 0, 10, 20}, {3, 10, 30, 40}, {9, 80, 90, 100}, {10, 90, 90, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        // The outcome flags stay NaN, so these are the progress values of a calibration that is
        // still pending.
        const auto s = StatusDisplay::calibration({0, c.section, nan, nan, c.completed_before});
        EXPECT_EQ(s.completed, c.completed);
        EXPECT_EQ(s.view.progress, c.progress);
    }
}

TEST(NoCalibration, AMissingFileAndADamagedOneReadDifferently) {
    const struct {
        // No value stands for a missing file; a text is the complaint about a file that is there
        // but could not be understood.
        std::optional<std::string> damage;
        // The bar is rich text, so the reason is escaped in it and "<b>" becomes
        // &quot;&lt;b&gt;&quot;. The dialog has to carry the same reason unchanged, or the user
        // would read the entities.
        std::string bar, dialog;
    } cases[] = {
        {std::nullopt, "No calibration found: please run a calibration first",
         "Warning: No calibration found! Please run a calibration of the quartz sensor "
         "(Calibration mode) before starting a measurement."},
        {std::string("Lunaro/PeakFrequencies.txt: line 3: expected 2 fields, found 1"),
         "Calibration file damaged (Lunaro/PeakFrequencies.txt: line 3: expected 2 fields, "
         "found 1): please run a calibration again",
         "Warning: The calibration file is damaged (Lunaro/PeakFrequencies.txt: line 3: "
         "expected 2 fields, found 1)! Please run a calibration of the quartz sensor again "
         "(Calibration mode) before starting a measurement."},
        {std::string("P.txt: line 1: not a number: \"<b>\""),
         "Calibration file damaged (P.txt: line 1: not a number: &quot;&lt;b&gt;&quot;): "
         "please run a calibration again",
         "Warning: The calibration file is damaged (P.txt: line 1: not a number: \"<b>\")! "
         "Please run a calibration of the quartz sensor again (Calibration mode) before "
         "starting a measurement."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusDisplay::no_calibration_infobar(c.damage), bar("#ff0000", c.bar));
        EXPECT_EQ(StatusDisplay::no_calibration_dialog(c.damage), c.dialog);
    }
}

TEST(RunEnded, InformationBarNamesTheReasonAsPlainText) {
    const struct {
        // A reason without any text is treated like a missing one, so that the bar does not break
        // off after the colon.
        std::optional<std::string> reason;
        // Each special character is escaped exactly once. Replacing & after < would turn &lt; into
        // &amp;lt; and show the entity instead of the bracket.
        std::string shown;
    } cases[] = {
        {std::string("port SIMULATED-K5 vanished"),
         "Acquisition stopped: port SIMULATED-K5 vanished"},
        {std::string("<b>bad</b> & co"), "Acquisition stopped: &lt;b&gt;bad&lt;/b&gt; &amp; co"},
        {std::nullopt, "Acquisition stopped: the acquisition ended unexpectedly"},
        {std::string(), "Acquisition stopped: the acquisition ended unexpectedly"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusDisplay::run_ended_infobar(c.reason), bar("#ff0000", c.shown));
}
