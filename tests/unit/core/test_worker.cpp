// The Worker without a device: its handlers fed through the channels, the refused starts,
// the source queries and the stop lines.
#include "common/console.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "core/worker.h"
#include "test_ports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class WorkerTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(Constants::csv_export_path); }

    // The ports of the test's runs: what `ports` holds at each listing.
    RunContext context() {
        RunContext context;
        context.links.add(std::make_shared<testsupport::TestPorts>([this] { return ports; }));
        return context;
    }

    std::vector<std::string> csv_lines(const std::string& overtone = "") const {
        const fs::path path = fs::path(Constants::csv_export_path) /
                              (Constants::csv_filename() + "_" + overtone + ".csv");
        std::vector<std::string> lines;
        if (!fs::exists(path)) return lines;
        std::istringstream in(testsupport::read_file(path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testsupport::TempDir dir{true};
    std::vector<std::string> ports;
};

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, sep);) out.push_back(field);
    return out;
}

TEST_F(WorkerTest, StatusBeforeAnyMessageIsAllZero) {
    Worker worker{context()};
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(worker.is_running());
    EXPECT_FALSE(worker.run_failure());
    EXPECT_FALSE(worker.get_frequency_range());
}

TEST_F(WorkerTest, DrainingEmptyChannelsChangesNothing) {
    Worker worker{context()};
    worker.reset_buffers(501);
    const auto d1 = worker.get_d1_buffer();
    worker.consume_queue1();
    worker.consume_queue2();
    worker.consume_queue3();
    worker.consume_queue4();
    worker.consume_queue5();
    worker.consume_queue6();
    EXPECT_EQ(worker.get_value1_buffer(), std::vector<double>(501, 0.0));
    EXPECT_EQ(worker.get_value2_buffer(), std::vector<double>(501, 0.0));
    EXPECT_EQ(worker.get_d1_buffer().size(), 16363u);
    EXPECT_TRUE(std::isnan(worker.get_d1_buffer()[0]));
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(csv_lines().empty());
}

TEST_F(WorkerTest, HandlersKeepTheLatestMessages) {
    Worker worker(context(), std::nullopt, std::nullopt, 501, SourceType::calibration);
    worker.reset_buffers(4);
    auto& ch = *worker.channels();
    ch.queue1.put({1, 2, 3});
    ch.queue1.put({4, 5, 6});
    ch.queue2.put({7, 8});
    ch.queue3.put({100, 4995000.0});
    ch.queue3.put({200, 4995001.0});
    ch.queue4.put({200, 3.5e-4});
    ch.queue6.put({1, 0, 7, 2});
    ch.queue6.put({0, 1, 8, 3});
    worker.consume_queue1();
    worker.consume_queue2();
    worker.consume_queue3();
    worker.consume_queue4();
    worker.consume_queue6();

    EXPECT_EQ(worker.get_value1_buffer(), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(worker.get_value2_buffer(), (std::vector<double>{7, 8}));
    EXPECT_EQ(worker.get_d1_buffer()[0], 4995001.0);
    EXPECT_EQ(worker.get_d1_buffer()[1], 4995000.0);
    EXPECT_EQ(worker.get_t1_buffer()[0], 200.0);
    EXPECT_EQ(worker.get_d2_buffer()[0], 3.5e-4);
    EXPECT_TRUE(std::isnan(worker.get_d2_buffer()[1]));
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 1, 8, 3}));
}

TEST_F(WorkerTest, HistoriesAreSnapshots) {
    Worker worker(context(), std::nullopt, std::nullopt, 501, SourceType::calibration);
    worker.reset_buffers(501);
    worker.channels()->queue3.put({1, 10.0});
    worker.consume_queue3();
    const auto before = worker.get_d1_buffer();
    worker.channels()->queue3.put({2, 20.0});
    worker.consume_queue3();
    EXPECT_EQ(before[0], 10.0);
    EXPECT_EQ(worker.get_d1_buffer()[0], 20.0);
}

TEST_F(WorkerTest, CalibrationOutcomeLandsInTheTemperatureHistoriesAndWritesNothing) {
    Worker worker(context(), std::nullopt, std::string("@5MHz_QCM"), 501, SourceType::calibration);
    worker.reset_buffers(501);
    worker.channels()->queue5.put({0, 1.0});
    worker.consume_queue5();
    EXPECT_EQ(worker.get_t3_buffer()[0], 0.0);
    EXPECT_EQ(worker.get_d3_buffer()[0], 1.0);
    EXPECT_TRUE(fs::is_empty(Constants::csv_export_path));
}

TEST_F(WorkerTest, RowsBeforeTheClockStartsCarryZeroAndTheFirstNumberStartsIt) {
    Worker worker{context()};
    worker.reset_buffers(501);
    auto& ch = *worker.channels();
    ch.queue3.put({1, 4995001.0});
    ch.queue4.put({1, 3.4e-4});
    ch.queue5.put({1, std::nan("")});
    ch.queue5.put({2, std::nan("")});
    ch.queue5.put({3, 25.004});
    {
        ConsoleCapture console;  // the new-file announcement is not under test here
        worker.consume_queue3();
        worker.consume_queue4();
        worker.consume_queue5();
    }
    const auto lines = csv_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r");
    const std::vector<std::string> temperatures = {"nan", "nan", "25.0"};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = split(lines[i], ',');
        ASSERT_EQ(fields.size(), 6u) << lines[i];
        EXPECT_EQ(fields[2], "0.0") << lines[i];
        EXPECT_EQ(fields[3], temperatures[i - 1]);
        EXPECT_EQ(fields[4], "4995001.0");
        EXPECT_EQ(fields[5], "0.00034\r");
    }
}

TEST_F(WorkerTest, ResetBuffersKeepsTheSweepIndex) {
    Worker worker{context()};
    worker.reset_buffers(501);
    auto& ch = *worker.channels();
    ch.queue1.put(std::vector<double>(501, 1.0));
    ch.queue3.put({1, 4995001.0});
    ch.queue6.put({1, 1, 77, 5});
    worker.consume_queue1();
    worker.consume_queue3();
    worker.consume_queue6();

    worker.reset_buffers(300);
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 77, 0}));
    EXPECT_EQ(worker.get_value1_buffer(), std::vector<double>(300, 0.0));
    EXPECT_TRUE(std::isnan(worker.get_d1_buffer()[0]));
    EXPECT_EQ(worker.get_d1_buffer().size(), 16363u);
}

TEST_F(WorkerTest, ARowThatCannotBeWrittenIsReportedOnceAndLaterRowsAreKept) {
    fs::remove_all(Constants::csv_export_path);  // logged_data removed while running
    Worker worker{context()};
    worker.reset_buffers(501);
    auto& ch = *worker.channels();
    for (int i = 0; i < 3; ++i) ch.queue5.put({i, 25.0});
    ConsoleCapture console;
    EXPECT_NO_THROW(worker.consume_queue5());
    const std::string text = console.text();
    const std::string warning = " Warning: cannot write the measurement log";
    const auto first = text.find(warning);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;

    fs::create_directories(Constants::csv_export_path);
    ch.queue5.put({4, 25.0});
    worker.consume_queue5();
    EXPECT_EQ(csv_lines().size(), 2u);  // header and the row after the directory returned
}

TEST_F(WorkerTest, PortListsWithTheirConsoleLine) {
    struct Case {
        std::vector<std::string> ports;
        const char* line;
    };
    for (const Case& c : {Case{{}, " Port connected: []\n"},
                          Case{{"/dev/ttyACM0"}, " Port connected: ['/dev/ttyACM0']\n"},
                          Case{{"a", "b"}, " Port connected: ['a', 'b']\n"}}) {
        ports = c.ports;
        for (SourceType source : {SourceType::serial, SourceType::calibration}) {
            ConsoleCapture console;
            EXPECT_EQ(Worker::get_source_ports(context(), source), c.ports);
            EXPECT_EQ(console.text(), c.line);
        }
    }
}

TEST_F(WorkerTest, UnknownSourcesAnswerNone) {
    ConsoleCapture console;
    EXPECT_FALSE(Worker::get_source_ports(context(), SourceType::SocketClient));
    EXPECT_FALSE(Worker::get_source_ports(context(), static_cast<SourceType>(7)));
    EXPECT_FALSE(Worker::get_source_speeds(SourceType::SocketClient));
    EXPECT_EQ(console.text(),
              " Warning: unknown source selected\n Warning: unknown source selected\n"
              " Unknown source selected\n");
}

TEST_F(WorkerTest, CrystalChoicesForCalibration) {
    EXPECT_EQ(Worker::get_source_speeds(SourceType::calibration),
              (std::vector<std::string>{"@10MHz_QCM", "@5MHz_QCM"}));
}

TEST_F(WorkerTest, StartWithAnEmptyPortIsRefused) {
    fs::create_directories(Constants::csv_calibration_export_path);
    testsupport::write_file(Constants::cvs_peakfrequencies_path(),
                            "4.995e6 4.995e6\n1.4985e7 1.4985e7\n2.4975e7 2.4975e7\n"
                            "3.4965e7 3.4965e7\n4.4955e7 4.4955e7\n");
    ports = {"PORT-A"};
    Worker worker(context(), std::string(""), std::string("4995000.0"));
    ConsoleCapture console;
    EXPECT_FALSE(worker.start());
    EXPECT_EQ(console.text(), " Warning: port is not available\n");
    EXPECT_FALSE(worker.is_running());
    EXPECT_EQ(worker.get_value1_buffer(), std::vector<double>(501, 0.0));
}

TEST_F(WorkerTest, StartWithoutAPeakFileIsRefusedWithTheFileNamed) {
    ports = {"PORT-A"};
    Worker worker(context(), std::string("PORT-A"), std::string("4995000.0"));
    ConsoleCapture console;
    EXPECT_FALSE(worker.start());
    const std::string text = console.text();
    EXPECT_EQ(text.rfind(" Warning: cannot read the peak frequencies", 0), 0u) << text;
    EXPECT_NE(text.find(Constants::cvs_peakfrequencies_path()), std::string::npos) << text;
    ASSERT_TRUE(worker.run_failure());
    EXPECT_NE(worker.run_failure()->find(Constants::cvs_peakfrequencies_path()), std::string::npos);
    EXPECT_FALSE(worker.is_running());
}

TEST_F(WorkerTest, CalibrationWithAnUnknownCrystalIsRefused) {
    ports = {"PORT-A"};
    Worker worker(context(), std::string("PORT-A"), std::string("@7MHz_QCM"), 501,
                  SourceType::calibration);
    ConsoleCapture console;
    EXPECT_FALSE(worker.start());
    EXPECT_EQ(console.text(),
              " Warning: unknown quartz crystal sensor: @7MHz_QCM\n"
              " Warning: port is not available\n");
}

TEST_F(WorkerTest, StopPrintsItsTwoLinesWithoutARun) {
    Worker worker{context()};
    ConsoleCapture console;
    worker.stop();
    EXPECT_EQ(console.text(), " Running processes stopped...\n Processes finished\n");
}

}  // namespace
