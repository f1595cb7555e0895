// Runs without windows: the lunaro program started with --headless in a working directory
// of its own, with no display at all, against the simulated K-5 at full speed.
#include "common/console.h"
#include "core/worker.h"
#include "link/systemSerialPorts.h"
#include "protocol/sweepCommand.h"
#include "test_headless_program.h"
#include "test_machine_port.h"
#include "test_ports.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Paths relative to the working directory a program run is given, so each test joins them to its
// own directory; two tests never look at the same files.
const char* kLog = "logged_data/Real-Time Lunaro GUI.log";
const char* kPeaks = "Lunaro/PeakFrequencies.txt";
const char* kCalibration5 = "Lunaro/Calibration_5MHz.txt";

// The simulated device without its sweep time: runs take only their processing time. The
// machine's own serial ports stay out of the port list, whatever this machine has.
const QStringList kFastDevice{"--headless", "--simulate", "--sim-point-us", "0",
                              "--no-system-ports"};

// `base` is taken by value, so the shared option lists such as kFastDevice stay as they are and
// calls can be nested, each adding its options at the end.
QStringList with(QStringList base, const QStringList& more) {
    base.append(more);
    return base;
}

// Built at start-up from kFastDevice, so it must stay below it: globals of one source file are
// initialized in the order they are defined, and above it this would copy a list that does not
// exist yet.
const QStringList kCalibrate =
    with(kFastDevice, {"--source", "calibration", "--speed", "@5MHz_QCM"});

// A measurement log split up for checking. The header is kept out of `rows`, so rows.size()
// compares directly with a sample count.
struct Csv {
    std::string header;
    std::vector<std::vector<std::string>> rows;
    // Starts true and is only ever cleared while reading, so one bad row anywhere in the log is
    // enough to leave it false.
    bool every_row_complete = true;  // six fields, ended by CR LF
};

// Matches on the end of the name, since what stands before it differs from run to run. The size
// test comes first because the unsigned subtraction below would wrap round for a shorter name;
// being strict, it also turns down a name that is nothing but the suffix.
bool is_marker_file(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::string suffix = std::string(MarkerLog::file_suffix) + ".csv";
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Same test as is_marker_file, for the log that a run of several resonances writes beside the logs
// of its single resonances. combined_values() looks for the same ending.
bool is_combined_log(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::string suffix = "_overtones.csv";
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The one measurement log a run in `dir` wrote (the markers file and the combined log beside
// it aside).
Csv read_measurement_log(const fs::path& dir) {
    // Collected first and counted afterwards: a directory listing has no defined order, so taking
    // the first match would hide a second log.
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(dir / "logged_data"))
        if (entry.path().extension() == ".csv" && !is_marker_file(entry.path()) &&
            !is_combined_log(entry.path()))
            logs.push_back(entry.path());
    // Thrown rather than asserted because the function returns a value, and the fatal gtest
    // assertions work only in functions returning void. GoogleTest reports the exception as a
    // failure of the calling test.
    if (logs.size() != 1) throw std::runtime_error("expected one measurement log");
    const std::string text = testsupport::read_file(logs.front());
    Csv csv;
    std::size_t at = 0;
    bool first = true;
    // `at` is the start of the next unread line. When the text ends in CR LF, `at` reaches
    // text.size() after the last row and the loop ends, with no empty extra row.
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // The unfinished piece is not added to `rows`, so the row count covers only lines that
            // were ended properly.
            csv.every_row_complete = false;  // a last row without its line end
            break;
        }
        // Leaves out the CR LF, so the last field carries no stray CR into comparisons.
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (first) {
            csv.header = line;
            first = false;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream ss(line);
        // getline yields nothing after a trailing comma: "a,b," gives two fields. A row whose
        // sixth field is empty therefore counts as five and is reported as incomplete.
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        if (fields.size() != 6) csv.every_row_complete = false;
        // Stored even when the field count is wrong, so a broken row still shows up in the number
        // of rows; every_row_complete tells that it is broken.
        csv.rows.push_back(fields);
    }
    return csv;
}

// Temperature, resonance frequency and dissipation of every row: what a replay must
// reproduce (date, time and relative time depend on when it runs).
std::vector<std::vector<std::string>> values(const Csv& csv, std::size_t rows) {
    // `rows` is an upper limit, not a demand: 99 takes all of a 12-row log, while 12 takes the
    // first 12 of a longer one. The first three fields are skipped, so a row must have at least
    // three.
    std::vector<std::vector<std::string>> v;
    for (std::size_t i = 0; i < rows && i < csv.rows.size(); ++i)
        v.push_back({csv.rows[i].begin() + 3, csv.rows[i].end()});
    return v;
}

// Reads the number that follows the last occurrence of `prefix`: with " Samples stored: " and the
// output " Samples stored: 20\n Finishing", stoul stops at the line end and gives 20.
std::size_t count_of(const std::string& out, const std::string& prefix) {
    const std::size_t at = out.rfind(prefix);
    // The largest size_t value stands for a missing line. It cannot equal a real row count, so the
    // caller's comparison fails instead of passing by chance, as 0 might.
    if (at == std::string::npos) return static_cast<std::size_t>(-1);
    return std::stoul(out.substr(at + prefix.size()));
}

// Looks at this one level only and leaves subdirectories out of the count.
std::size_t files_in(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// The time of the row a combined description names as its reference ("row at 0.07 s");
// -1 when it names none.
double chosen_row_time(const std::string& description) {
    const std::string key = "\"chosen_by\": \"row at ";
    const std::size_t at = description.find(key);
    return at == std::string::npos ? -1.0 : std::stod(description.substr(at + key.size()));
}

// Every test that measures needs a calibration first; one calibration, made once by the
// program itself, is copied into each working directory.
class Headless : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first test of a suite. HeadlessRefusal inherits it and
    // is a suite of its own, so a calibration is made for that suite as well.
    static void SetUpTestSuite() {
        calibrated_ = std::make_unique<testsupport::TempDir>();
        const program::Outcome r = program::run(calibrated_->path(), kCalibrate);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite() { calibrated_.reset(); }

    // Call it before the program runs in `dir`, and once only: without an overwrite option, copy
    // throws on a file that already exists. A failed ASSERT here leaves just this helper; the
    // calling test carries on with the failure recorded.
    static void calibrate(const fs::path& dir) {
        ASSERT_TRUE(fs::exists(calibrated_->path() / kPeaks));
        fs::copy(calibrated_->path() / "Lunaro", dir / "Lunaro", fs::copy_options::recursive);
    }

    // Static because GoogleTest builds a new fixture object for each test, while the calibration
    // has to outlive them until TearDownTestSuite.
    static std::unique_ptr<testsupport::TempDir> calibrated_;
};
std::unique_ptr<testsupport::TempDir> Headless::calibrated_;

// Runs the calibration again in a fresh directory, with the options SetUpTestSuite uses, and
// checks what that one leaves unchecked: the console lines, the files and the log.
TEST_F(Headless, CalibrationWritesBothFilesWithoutADisplay) {
    // A device of this machine that a listing of system ports would offer.
    const testsupport::MachinePort machine_port;
    testsupport::TempDir dir;
    const program::Outcome r = program::run(dir.path(), kCalibrate);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "") << "nothing may look for a display";
    EXPECT_THAT(r.out, HasSubstr("\n Application started\n Port connected: ['SIMULATED-K5']\n"
                                 " Selected Quartz Crystal Sensor: @5MHz_QCM\n"));
    // The pieces join into a single string, so these lines must follow one another in this order
    // with nothing in between.
    EXPECT_THAT(r.out, HasSubstr("\n Calibration success for baseline correction!\n"
                                 " Running processes stopped...\n Processes finished\n"
                                 " Headless run ended: calibration finished\n"
                                 " Finishing Application...\n Application closed\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Clicked"))) << "there is no button to click";
    // Five peaks, matching the five harmonics 1, 3, 5, 7 and 9 that the refusal messages below
    // list for this crystal.
    EXPECT_EQ(testsupport::read_table(dir.path() / kPeaks).size(), 5u);
    EXPECT_EQ(testsupport::read_table(dir.path() / kCalibration5).size(), 50001u);
    const std::string log = testsupport::read_file(dir.path() / kLog);
    EXPECT_THAT(log, HasSubstr(",INFO,[] Headless run ended: calibration finished\n"));
    EXPECT_THAT(log, EndsWith(",INFO,[] Application closed\n\n"));
}

// The count ends the run by itself, so program::run can simply wait for the program to exit. The
// 20 must then agree in three places: the announced number, the rows of the log and the exported
// sweep files.
TEST_F(Headless, MeasurementStopsAtTheSampleCount) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    const program::Outcome r =
        program::run(dir.path(), with(kFastDevice, {"--count", "20", "--export"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // The run names no resonance, and the fundamental is what it measures by default.
    EXPECT_THAT(r.out, HasSubstr("\n Selected frequency: fundamental - 4995000.0Hz\n"));
    EXPECT_THAT(r.out, HasSubstr(" Running processes stopped...\n Processes finished\n"
                                 " Headless run ended: sample count reached\n"
                                 " Samples stored: 20\n Finishing Application...\n"));
    const Csv csv = read_measurement_log(dir.path());
    // The header fixes the column order that values() depends on when it drops the first three
    // fields.
    EXPECT_EQ(csv.header, "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation");
    EXPECT_EQ(csv.rows.size(), 20u);
    EXPECT_TRUE(csv.every_row_complete);
    // One sweep file per stored sample, in the run's sweep directory.
    std::size_t sweep_files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "logged_data"))
        if (entry.is_directory()) sweep_files += files_in(entry.path());
    // Summed over the subdirectories of logged_data, so the check does not depend on how the sweep
    // directory is named.
    EXPECT_EQ(sweep_files, 20u);
}

// A file-size limit (ulimit -f) stops a data file from growing: the write that would cross
// it fails like a full disk's, the run goes on to its count and ends with status 3, and the
// file keeps whole rows. The system's default for that write would end the program mid-row.
TEST_F(Headless, AFileSizeLimitCostsRowsNotTheRun) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    const QString lunaro =
        QString::fromStdString((testsupport::binary_dir() / "src" / "lunaro").string());
    // 16 blocks of 512 bytes (the shell's unit): the combined log's rows pass 8 KiB after
    // about 40 rows, the measurement log and the program's log stay below it.
    const program::Outcome r =
        program::Program(dir.path(),
                         QStringList{"-c", "ulimit -f 16 && exec \"$0\" \"$@\"", lunaro} +
                             with(kFastDevice, {"--count", "60"}),
                         program::Display::none, "/bin/sh")
            .finish();
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.err.rfind("lunaro: data not saved: ", 0), 0u) << r.err;
    EXPECT_THAT(r.err, HasSubstr("File too large"));
    EXPECT_THAT(r.out, HasSubstr(" Headless run ended: sample count reached\n"
                                 " Samples stored: 60\n"));
    for (const auto& entry : fs::directory_iterator(dir.path() / "logged_data")) {
        if (!is_combined_log(entry.path())) continue;
        const std::string text = testsupport::read_file(entry.path());
        ASSERT_GT(text.size(), 4096u);
        EXPECT_THAT(text, EndsWith("\r\n")) << "no row is cut";
    }
}

// Given no count, the run would go on until it is told to stop. How many samples it stores by then
// depends on timing, so the test compares the log with the number the program reports instead of
// expecting a fixed one.
TEST_F(Headless, TerminationLeavesACompleteLogOfEveryStoredSample) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    program::Program p(dir.path(), kFastDevice, program::Display::none);
    // The first row has been written once the log file is announced.
    ASSERT_TRUE(p.wait_for_output(" Storing in: ")) << p.output_so_far();
    p.send(SIGTERM);
    const program::Outcome r = p.finish();
    // Ending on SIGTERM is a regular end of the run: the status is 0, unlike the 1 of a refused
    // start.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Headless run ended: interrupted\n Samples stored: "));
    EXPECT_THAT(r.out, EndsWith(" Finishing Application...\n Application closed\n"));
    const Csv csv = read_measurement_log(dir.path());
    EXPECT_TRUE(csv.every_row_complete);
    EXPECT_GE(csv.rows.size(), 1u);
    // If the "Samples stored" line were missing, count_of would return its huge value and this
    // comparison would fail too.
    EXPECT_EQ(csv.rows.size(), count_of(r.out, " Samples stored: "));
    EXPECT_THAT(testsupport::read_file(dir.path() / kLog),
                EndsWith(",INFO,[] Application closed\n\n"));
}

// Every line of standard input is a marker of the run, between its START and its STOP,
// in the markers file beside the measurement log; the end of the input leaves the run
// going until it is ended as usual.
TEST_F(Headless, MarkersFromStandardInputLandBetweenStartAndStop) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    program::Program p(dir.path(), with(kFastDevice, {"--markers-stdin"}), program::Display::none);
    // Written at once, so some lines may well be read before the run has started.
    p.write_input("buffer in\r\nrinse, then \"protein\"\n\n   \n");
    ASSERT_TRUE(p.wait_for_output(" Marker added: rinse, then \"protein\"\n")) << p.output_so_far();
    // Without a line end this text is not yet a line; closing the input is what completes it, and
    // the wait below shows that it is not lost.
    p.write_input("last line without its end");
    p.close_input();
    ASSERT_TRUE(p.wait_for_output(" Marker added: last line without its end\n"))
        << p.output_so_far();
    // Checked before the signal is sent, since afterwards the run ends in any case and the check
    // would say nothing about the end of the input.
    EXPECT_THAT(p.output_so_far(), Not(HasSubstr("Headless run ended")));
    p.send(SIGTERM);
    const program::Outcome r = p.finish();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Headless run ended: interrupted\n"));

    std::string markers_file;
    for (const auto& entry : fs::directory_iterator(dir.path() / "logged_data"))
        if (is_marker_file(entry.path())) markers_file = testsupport::read_file(entry.path());
    const auto records = testsupport::csv_records(markers_file);
    // The header, START, three markers and STOP. Fatal because the records are indexed below.
    ASSERT_EQ(records.size(), 6u) << markers_file;
    EXPECT_EQ(records[0], (std::vector<std::string>{"Date", "Time", "Relative_time", "Text"}));
    const std::vector<std::string> texts = {"START", "buffer in", "rinse, then \"protein\"",
                                            "last line without its end", "STOP"};
    // Starting from 0.0 also rules out a negative time for START. Equal times are accepted, as
    // markers read in one go can share a timestamp.
    double previous = 0.0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(records[i + 1].size(), 4u);
        EXPECT_EQ(records[i + 1][3], texts[i]);
        const double relative = std::stod(records[i + 1][2]);
        EXPECT_GE(relative, previous) << "markers follow one another in time";
        previous = relative;
    }
    EXPECT_EQ(records[1][2], "0.0") << "START is the relative clock's zero";
    EXPECT_THAT(testsupport::read_file(dir.path() / kLog),
                HasSubstr(",INFO,[] Marker added: buffer in\n"));
}

// Without the option nothing reads standard input, and a run still has its START and
// STOP markers.
TEST_F(Headless, AMeasurementMarksItsStartAndStopWithoutReadingInput) {
    // The text is written although the option is missing, so a program that read its input anyway
    // would give itself away by a marker. The count of 2 ends the run without a signal.
    testsupport::TempDir dir;
    calibrate(dir.path());
    program::Program p(dir.path(), with(kFastDevice, {"--count", "2"}), program::Display::none);
    p.write_input("not a marker\n");
    const program::Outcome r = p.finish();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, Not(HasSubstr("Marker added")));
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(dir.path() / "logged_data"))
        if (is_marker_file(entry.path()))
            for (const auto& record :
                 testsupport::csv_records(testsupport::read_file(entry.path())))
                texts.push_back(record.back());
    // The last field of each record of each markers file goes into one list, so a second file or
    // one marker too many would make it differ. "Text" is the header's last column.
    EXPECT_EQ(texts, (std::vector<std::string>{"Text", "START", "STOP"}));
}

// One start that must be refused. `name` becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. `calibrated` says whether the directory gets the
// calibration files first.
struct RefusalCase {
    const char* name;
    bool calibrated;
    QStringList args;
    std::vector<const char*> lines;  // in this order
};

class HeadlessRefusal : public Headless, public ::testing::WithParamInterface<RefusalCase> {};

// A refused start still shuts down in the ordinary way: the closing lines appear on the console
// and in the log, and only the status and the "failed" warning tell it from a run that went well.
TEST_P(HeadlessRefusal, EndsWithItsLinesAndStatus1) {
    const RefusalCase& c = GetParam();
    testsupport::TempDir dir;
    if (c.calibrated) calibrate(dir.path());
    const program::Outcome r = program::run(dir.path(), c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::size_t at = 0;
    for (const char* line : c.lines) {
        const std::size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << r.out;
        // The next search starts where this match begins, not behind it. That keeps the order, but
        // two entries could match the same place, so entries should be distinct texts.
        at = found;
    }
    EXPECT_THAT(r.out, EndsWith(" Finishing Application...\n Application closed\n"));
    const std::string log = testsupport::read_file(dir.path() / kLog);
    EXPECT_THAT(log, HasSubstr(",WARNING,[] Headless run failed: "));
    EXPECT_THAT(log, EndsWith(",INFO,[] Application closed\n\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HeadlessRefusal,
    ::testing::Values(
        RefusalCase{"NoCalibrationYet",
                    false,
                    kFastDevice,
                    {" Warning: cannot read the peak frequencies, the run cannot start",
                     " Headless run failed: cannot read the peak frequencies"}},
        RefusalCase{"PortNotAvailable",
                    true,
                    with(kFastDevice, {"--port", "/dev/no-such-port"}),
                    {" Warning: port is not available\n",
                     " Headless run failed: port /dev/no-such-port is not available\n"}},
        RefusalCase{"UnknownCrystalType",
                    false,
                    with(kFastDevice, {"--source", "calibration", "--speed", "@7MHz_QCM"}),
                    {" Headless run failed: unknown crystal type: '@7MHz_QCM', choose "
                     "@10MHz_QCM or @5MHz_QCM\n"}},
        RefusalCase{"CrystalTypeMissing",
                    false,
                    with(kFastDevice, {"--source", "calibration"}),
                    {" Headless run failed: the crystal type is required: --speed @10MHz_QCM "
                     "or --speed @5MHz_QCM\n"}},
        RefusalCase{"UnreadableResonance",
                    true,
                    with(kFastDevice, {"--speed", "4995k"}),
                    {" Headless run failed: unreadable resonance frequency: '4995k'\n"}},
        RefusalCase{"ResonanceNotListed",
                    true,
                    with(kFastDevice, {"--speed", "5000000"}),
                    {" Headless run failed: resonance frequency 5000000 is not in the resonance "
                     "list: 44955000.0, 34965000.0, 24975000.0, 14985000.0, 4995000.0\n"}},
        RefusalCase{"OvertoneTheCrystalLacks",
                    true,
                    with(kFastDevice, {"--overtones", "1,3,11"}),
                    {" Headless run failed: the crystal has no overtone 11: its calibrated "
                     "harmonics are 1, 3, 5, 7, 9\n"}},
        RefusalCase{"EvenOvertone",
                    true,
                    with(kFastDevice, {"--overtones", "2"}),
                    {" Headless run failed: the crystal has no overtone 2: its calibrated "
                     "harmonics are 1, 3, 5, 7, 9\n"}},
        RefusalCase{"NoMean",
                    true,
                    with(kFastDevice, {"--overtones", "1,3", "--average", "0"}),
                    {" Headless run failed: the mean takes 1 to 50 sweeps, not 0 (--average)\n"}},
        RefusalCase{"QuartzImpedanceOutOfBounds",
                    true,
                    with(kFastDevice, {"--overtones", "1,3", "--zq", "7e6"}),
                    {" Headless run failed: --zq: must be from 8.0e6 to 9.5e6: '7e6'\n"}},
        RefusalCase{"UnknownFilmModel",
                    true,
                    with(kFastDevice, {"--overtones", "1,3,5", "--film-model", "maxwell"}),
                    {" Headless run failed: --film-model: expected sauerbrey, sla or voigt: "
                     "'maxwell'\n"}},
        RefusalCase{"UnreadableReference",
                    true,
                    with(kFastDevice, {"--overtones", "1,3", "--reference", "at:soon"}),
                    {" Headless run failed: --reference: expected first, at:SECONDS or "
                     "mean:FROM-TO (FROM < TO): 'at:soon'\n"}},
        RefusalCase{"MeanTooLong",
                    true,
                    with(kFastDevice, {"--average", "51"}),
                    {" Headless run failed: the mean takes 1 to 50 sweeps, not 51 "
                     "(--average)\n"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.name; });

// The replay reprocesses the recording through the same pipeline: the values of every
// row are those of the recorded run.
TEST_F(Headless, ReplayOfARecordedMeasurementGivesTheSameValues) {
    // Where the machine can provide such a port, it would show up in a list of system ports. The
    // exact "Port connected" line checked below would then no longer match, which proves that
    // --no-system-ports works for a replay too.
    const testsupport::MachinePort machine_port;
    testsupport::TempDir recorded, replayed, replayed_to_end;
    // The replaying directories need the calibration as well: a replay processes the raw replies
    // anew, and equal values can come only from equal calibration files.
    for (const auto* dir : {&recorded, &replayed, &replayed_to_end}) calibrate(dir->path());
    const fs::path recording = recorded.path() / "raw";
    const program::Outcome record = program::run(
        recorded.path(), with(kFastDevice, {"--count", "12", "--record-raw",
                                            QString::fromStdString(recording.string())}));
    ASSERT_EQ(record.status, 0) << record.out << record.err;
    EXPECT_THAT(record.out, HasSubstr(" Raw recording in: " + recording.string() + "\n"));
    // The first exchange as sent and received: the fundamental's band, the reply up to
    // its terminator.
    EXPECT_EQ(testsupport::read_file(recording / "000001.command"), "4989500.0;4997500.0;16\n");
    EXPECT_THAT(testsupport::read_file(recording / "000001.reply"), EndsWith("s"));
    const Csv original = read_measurement_log(recorded.path());
    // Fatal, because two empty logs would compare equal below and the test would pass without
    // having compared a value.
    ASSERT_EQ(original.rows.size(), 12u);

    const QString replay = QString::fromStdString(recording.string());
    const program::Outcome again = program::run(
        replayed.path(), {"--headless", "--replay", replay, "--count", "12", "--no-system-ports"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_THAT(again.out, HasSubstr(" Port connected: ['REPLAY:" + recording.string() + "']\n"));
    const Csv copy = read_measurement_log(replayed.path());
    // 99 is more than either log holds, so whole logs are compared and a differing number of rows
    // fails as well.
    EXPECT_EQ(values(copy, 99), values(original, 99));

    // Without a count the replay ends when the recording is used up.
    const program::Outcome to_end = program::run(
        replayed_to_end.path(), {"--headless", "--replay", replay, "--no-system-ports"});
    ASSERT_EQ(to_end.status, 0) << to_end.out << to_end.err;
    EXPECT_THAT(to_end.out, HasSubstr(" Headless run ended: the recording in " +
                                      recording.string() + " is replayed to its end ("));
    const Csv all = read_measurement_log(replayed_to_end.path());
    // The recorded run may have exchanged more sweeps than it stored samples by the time the count
    // stopped it. A replay to the end can therefore give more rows, and only the first 12 have a
    // counterpart.
    ASSERT_GE(all.rows.size(), 12u) << "the recording holds at least the stored samples";
    EXPECT_EQ(values(all, 12), values(original, 12));
    EXPECT_EQ(all.rows.size(), count_of(to_end.out, " Samples stored: "));
}

// The combined overtone log of a run of several resonances, without date, time and
// relative time.
std::vector<std::vector<std::string>> combined_values(const fs::path& dir) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& entry : fs::directory_iterator(dir / "logged_data")) {
        const std::string name = entry.path().filename().string();
        // 14 is the length of "_overtones.csv"; change both together. The size test must come
        // first: for a shorter name the subtraction would wrap round and substr would throw.
        if (name.size() < 14 || name.substr(name.size() - 14) != "_overtones.csv") continue;
        std::stringstream text(testsupport::read_file(entry.path()));
        std::string line;
        std::getline(text, line);  // the header
        while (std::getline(text, line)) {
            // getline splits at LF only, so the CR of the line end is still there and would stick
            // to the last field.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> fields;
            std::stringstream ss(line);
            for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
            // Drops date, time and relative time, which differ between a run and its replay. Each
            // row needs at least these three fields.
            rows.push_back({fields.begin() + 3, fields.end()});
        }
    }
    return rows;
}

// Several resonances swept in a fixed order: the replay asks for exactly the recorded
// sweeps, and the count counts combined rows.
TEST_F(Headless, SeveralOvertonesAreRecordedAndReplayed) {
    testsupport::TempDir recorded, replayed;
    for (const auto* dir : {&recorded, &replayed}) calibrate(dir->path());
    const fs::path recording = recorded.path() / "raw";
    const QStringList choice{"--overtones", "1,3,5", "--average", "2", "--count", "3"};
    const program::Outcome record = program::run(
        recorded.path(), with(with(kFastDevice, choice),
                              {"--record-raw", QString::fromStdString(recording.string())}));
    ASSERT_EQ(record.status, 0) << record.out << record.err;
    EXPECT_THAT(record.out, HasSubstr(" Headless run ended: sample count reached\n"
                                      " Samples stored: 3\n"));
    const auto original = combined_values(recorded.path());
    ASSERT_EQ(original.size(), 3u);
    EXPECT_EQ(original.front().size(), 1u + 7u * 3u + 1u);
    std::size_t logs = 0;
    for (const auto& entry : fs::directory_iterator(recorded.path() / "logged_data"))
        logs += entry.path().extension() == ".csv" ? 1 : 0;
    EXPECT_EQ(logs, 5u) << "one log per resonance, the combined one and the markers";
    // Exchanges 1 to 3: the fundamental's table band, then the 3rd's and the 5th's; from
    // the second cycle on, each band follows its fitted resonance: 501 points in whole
    // hertz, centred on the fundamental, narrower than the table's 8 kHz in air.
    EXPECT_EQ(testsupport::read_file(recording / "000001.command"), "4989500.0;4997500.0;16\n");
    const auto followed =
        SweepCommand::parse_measurement(testsupport::read_file(recording / "000004.command"));
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->stop - followed->start, 500 * followed->step);
    EXPECT_LT(followed->stop - followed->start, 8000.0);
    EXPECT_NEAR(0.5 * (followed->start + followed->stop), 4995000.0, 100.0);
    EXPECT_NE(testsupport::read_file(recording / "000002.command"),
              testsupport::read_file(recording / "000003.command"));

    const program::Outcome again = program::run(
        replayed.path(), with({"--headless", "--replay", QString::fromStdString(recording.string()),
                               "--no-system-ports"},
                              choice));
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(combined_values(replayed.path()), original);

    // Another choice of resonances asks for other sweeps than the recording holds.
    testsupport::TempDir other;
    calibrate(other.path());
    const program::Outcome mismatch = program::run(
        other.path(), {"--headless", "--replay", QString::fromStdString(recording.string()),
                       "--no-system-ports", "--overtones", "1,5", "--average", "2"});
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_THAT(mismatch.out, HasSubstr("asks for another sweep than the recording"));
}

// The physics, the film analysis and the reference from the command line: the combined
// log's description holds them, and its rows the film's columns.
TEST_F(Headless, ThePhysicsFilmAnalysisAndReferenceOfTheCommandLineAreTheRunsOwn) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    const program::Outcome r = program::run(
        dir.path(),
        with(kFastDevice,
             {"--overtones", "1,3,5",  "--average",      "2",     "--count",          "4",
              "--zq",        "8.84e6", "--film-density", "1.2",   "--electrode-area", "0.2",
              "--liquid",    "1150,8", "--film-model",   "voigt", "--solution",       "3.5_5",
              "--reference", "at:0.05"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    fs::path json;
    for (const auto& entry : fs::directory_iterator(dir.path() / "logged_data"))
        if (entry.path().extension() == ".json" &&
            entry.path().filename().string().find("_overtones") != std::string::npos)
            json = entry.path();
    const std::string description = testsupport::read_file(json);
    for (const char* expected :
         {"\"quartz_acoustic_impedance_kg_per_m2_s\": 8840000", "\"film_density_g_per_cm3\": 1.2",
          "\"electrode_area_cm2\": 0.2", "\"density_kg_per_m3\": 1150", "\"viscosity_pa_s\": 0.008",
          "\"solution\": \"3.5_5\"", "Voigt modulus", "\"asked_at_s\": 0.05,",
          "\"name\": \"FilmPhi\""})
        EXPECT_THAT(description, HasSubstr(expected));
    EXPECT_GE(chosen_row_time(description), 0.05) << description;
    const auto rows = combined_values(dir.path());
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows) {
        // Temperature, 7 columns of 3 harmonics, 11 of the film, then the verdicts (the
        // empty status of a row whose harmonics all have values is no field of its own).
        ASSERT_GE(row.size(), 1u + 21u + 11u + 1u);
        EXPECT_EQ(row[1 + 21 + 10].rfind("not solved", 0) == 0 || row[1 + 21 + 10] == "solved",
                  true)
            << row[1 + 21 + 10];
    }
}

// A reference chosen on the command line for a time the run never reaches leaves the rows
// against the first row, and says so in one warning at the run's end, as a re-analysis of
// the same run says it; one the run reaches is taken without a word.
TEST_F(Headless, AReferenceTheRunNeverReachesIsSaidInOneWarning) {
    const struct {
        const char* choice;
        const char* warning;  // nullptr: none
        const char* chosen_by;
    } cases[] = {
        {"at:1000",
         " Warning: no row of the run for the reference, row at 1000.0 s: the shifts "
         "are against the first row\n",
         "first row"},
        {"mean:0-1000",
         " Warning: no row of the run for the reference, mean of 0.0 s to "
         "1000.0 s: the shifts are against the first row\n",
         "first row"},
        // The row named by its own time, the first at or after the one asked.
        {"at:0.05", nullptr, "row at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        testsupport::TempDir dir;
        calibrate(dir.path());
        const program::Outcome r =
            program::run(dir.path(), with(kFastDevice, {"--overtones", "1,3", "--average", "2",
                                                        "--count", "5", "--reference", c.choice}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string warning = "Warning: no row of the run for the reference";
        if (c.warning) {
            EXPECT_THAT(r.out, HasSubstr(c.warning));
            EXPECT_EQ(r.out.find(warning), r.out.rfind(warning)) << "one warning";
            EXPECT_LT(r.out.find(warning), r.out.find(" Headless run ended: "));
        } else {
            EXPECT_THAT(r.out, Not(HasSubstr(warning)));
        }
        for (const auto& entry : fs::directory_iterator(dir.path() / "logged_data")) {
            if (entry.path().extension() == ".json" &&
                entry.path().filename().string().find("_overtones") != std::string::npos) {
                const std::string description = testsupport::read_file(entry.path());
                EXPECT_THAT(description, HasSubstr(std::string("\"chosen_by\": \"") + c.chosen_by));
                if (!c.warning) {
                    EXPECT_GE(chosen_row_time(description), 0.05) << description;
                }
            }
        }
    }
}

// Only `recorded` is calibrated. `replayed` starts without a peaks file, so its absence at the end
// shows that the failed calibration wrote none.
TEST_F(Headless, ReplayThatDoesNotFitTheRunFails) {
    testsupport::TempDir recorded, replayed;
    calibrate(recorded.path());
    const fs::path recording = recorded.path() / "raw";
    ASSERT_EQ(program::run(recorded.path(),
                           with(kFastDevice, {"--count", "1", "--record-raw",
                                              QString::fromStdString(recording.string())}))
                  .status,
              0);
    // A measurement's sweeps replayed as a calibration: the first section differs.
    const program::Outcome r = program::run(
        replayed.path(), {"--headless", "--replay", QString::fromStdString(recording.string()),
                          "--source", "calibration", "--speed", "@5MHz_QCM", "--no-system-ports"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(" WARNING: ValueError during calibration!\n"));
    EXPECT_THAT(r.out, HasSubstr(" Headless run failed: calibration sweep failed: exchange 1 "
                                 "asks for another sweep than the recording in " +
                                 recording.string() + " holds\n"));
    EXPECT_FALSE(fs::exists(replayed.path() / kPeaks));
}

// A port that cannot be opened ends a run that never began: no markers, no combined
// description naming a log that is never written; only the program's own log is left.
TEST_F(Headless, ARunWhosePortNeverOpensLeavesNoFilesOfIt) {
    for (const QStringList& more : {QStringList{}, QStringList{"--overtones", "1,3"}}) {
        SCOPED_TRACE(more.join(" ").toStdString());
        testsupport::TempDir dir;
        calibrate(dir.path());
        const program::Outcome r = program::run(
            dir.path(), with({"--headless", "--replay", "nothere", "--no-system-ports"}, more));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(" Headless run failed: cannot open port REPLAY:nothere"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.path() / "logged_data"))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"Real-Time Lunaro GUI.log"});
    }
}

// Plants a file under the name a recording gives its first exchange. The directory is calibrated,
// so the existing recording is the one thing that can stop the run.
TEST_F(Headless, RecordingNeverOverwritesAnEarlierOne) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    const fs::path recording = dir.path() / "raw";
    fs::create_directories(recording);
    testsupport::write_file(recording / "000001.command", "earlier");
    const program::Outcome r =
        program::run(dir.path(), with(kFastDevice, {"--count", "1", "--record-raw",
                                                    QString::fromStdString(recording.string())}));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr(" Raw recording failed: directory " + recording.string() +
                                 " already holds a recording, which would be overwritten\n"
                                 " Finishing Application...\n"));
    // This line belongs to a run that has started; its absence shows that the refusal comes before
    // any measuring.
    EXPECT_THAT(r.out, Not(HasSubstr("Training for plot")));
    EXPECT_EQ(testsupport::read_file(recording / "000001.command"), "earlier");
}

// A device of this machine reaches a port list only where the run context asks for the
// system's ports: a run's own context, and the program without --no-system-ports, which
// lists it after the simulated port.
TEST(MachinePorts, AreListedOnlyWhenTheContextOffersTheSystemsPorts) {
    // The port has to exist before any list is made, and it stays for the whole test. Where the
    // machine cannot provide one there is nothing to look for, so the test is skipped with the
    // reason.
    const testsupport::MachinePort machine_port;
    if (!machine_port.present()) GTEST_SKIP() << machine_port.why_not();
    // With its quotes, as the program prints it, so a longer path that merely begins with this one
    // does not match.
    const std::string quoted = "'" + machine_port.path() + "'";
    auto instrument = std::make_shared<SimulatedInstrument>();

    RunContext context = testsupport::simulated_context(instrument);
    {
        // The inner block limits the capture to this one call, so its text holds the output of
        // this listing alone.
        ConsoleCapture console;
        EXPECT_EQ(Worker::get_source_ports(context, SourceType::serial),
                  std::vector<std::string>{"SIMULATED-K5"});
        EXPECT_EQ(console.text(), " Port connected: ['SIMULATED-K5']\n");
    }
    // Added after the simulated link, which is why the simulated port is expected at the front of
    // the list below.
    context.links.add(std::make_shared<SystemSerialPorts>());
    for (SourceType source : {SourceType::serial, SourceType::calibration}) {
        ConsoleCapture console;
        const auto ports = Worker::get_source_ports(context, source);
        ASSERT_TRUE(ports);
        // At least two rather than exactly two, since the machine may have serial ports of its own
        // besides the test's.
        ASSERT_GE(ports->size(), 2u);
        EXPECT_EQ(ports->front(), "SIMULATED-K5");
        EXPECT_NE(std::find(ports->begin(), ports->end(), machine_port.path()), ports->end());
    }

    // The program lists the ports before it refuses a calibration without a crystal type.
    testsupport::TempDir dir;
    // Lacking --speed, the program gives up before any sweep, so this needs no calibration and
    // ends quickly, yet the port line has been printed by then.
    const QStringList refused{"--headless", "--simulate", "--source", "calibration"};
    const program::Outcome with_system = program::run(dir.path(), refused);
    EXPECT_EQ(with_system.status, 1) << with_system.out << with_system.err;
    // The comma after the simulated port shows that another one follows; in the run without system
    // ports the closing bracket in its place shows that none does.
    EXPECT_THAT(with_system.out, HasSubstr(" Port connected: ['SIMULATED-K5', "));
    EXPECT_THAT(with_system.out, HasSubstr(quoted));
    const program::Outcome without = program::run(dir.path(), with(refused, {"--no-system-ports"}));
    EXPECT_EQ(without.status, 1) << without.out << without.err;
    EXPECT_THAT(without.out, HasSubstr(" Port connected: ['SIMULATED-K5']\n"));
    EXPECT_THAT(without.out, Not(HasSubstr(quoted)));
}

}  // namespace
