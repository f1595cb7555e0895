// Runs that track several resonances of the simulated K-5 in turn: each resonance's log is
// what a single-resonance run makes of the same sweeps, the combined log follows from those
// logs, and a load put on the crystal shows in the combined values.
#include "analysis/sauerbreyRelation.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "device/crystalModel.h"
#include "link/exchangeRecorder.h"
#include "processors/calibrationProcess.h"
#include "processors/serialProcess.h"
#include "test_runs_support.h"

#include <cmath>
#include <deque>
#include <map>

namespace {

using namespace runs;

const std::vector<std::string> kNames{"fundamental", "3th Overtone", "5th Overtone"};

void install_calibration() {
    fs::create_directories(Constants::csv_calibration_export_path);
    testsupport::write_file(Constants::cvs_peakfrequencies_path(), simulated_calibration().peaks);
    testsupport::write_file(Constants::csv_calibration_path(), simulated_calibration().calibration);
    make_log_directory();
}

// Every exchange of a run, in order.
class ExchangeList : public ExchangeRecorder {
  public:
    void record(const std::string& command, const std::string& reply_bytes,
                const ExchangeTimes&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        exchanges_.emplace_back(command, reply_bytes);
    }
    std::vector<std::pair<std::string, std::string>> exchanges() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return exchanges_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> exchanges_;
};

fs::path log_path(const std::string& name) {
    return fs::path(Constants::csv_export_path) / (Constants::csv_filename() + "_" + name + ".csv");
}

// The fields of every data row of a CSV file, the header left out.
std::vector<std::vector<std::string>> rows_of(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    const auto lines = lines_of(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(split(line, ','));
    }
    return rows;
}

// Temperature, frequency and dissipation of each measurement-log row: what does not
// depend on when the sweeps were taken.
std::vector<std::vector<std::string>> values_of(const std::vector<std::vector<std::string>>& rows,
                                                std::size_t count) {
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = 0; i < count && i < rows.size(); ++i)
        out.push_back({rows[i].begin() + 3, rows[i].end()});
    return out;
}

std::string line_of(std::string command) {
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.pop_back();
    return command;
}

void finish(Worker& worker) {
    worker.stop();
    Worker::join_all_runs();
    worker.drain();
}

// A run of the fundamental, the 3rd and the 5th harmonic until `done`.
void run_three(Worker& worker, std::size_t average, const std::function<bool()>& done) {
    worker.set_tracked_rows({2, 0, 1});  // any order: swept ascending
    worker.set_average(average);
    ConsoleCapture console;
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(drive_until(worker, done)) << "the run never got there";
}

class OvertoneRun : public ::testing::TestWithParam<std::size_t> {
  protected:
    void SetUp() override {
        simulated_calibration();  // before this test's directory becomes the working one
        dir = std::make_unique<testsupport::TempDir>(true);
        install_calibration();
    }
    void TearDown() override { dir.reset(); }
    std::unique_ptr<testsupport::TempDir> dir;
};

// The multi-resonance run recorded; each resonance's sweeps then replayed alone through
// an ordinary single-resonance run: the rows must be the same. The combined rows are
// then recomputed from the three logs.
TEST_P(OvertoneRun, EachLogIsASingleRunOfTheSameSweepsAndTheCombinedRowsFollow) {
    const std::size_t average = GetParam();
    const std::size_t wanted = 4;
    SimulatedDevice device;
    auto recorder = std::make_shared<ExchangeList>();
    device.context.recorders.add(recorder);
    Worker worker(device.context, SimulatedDevice::port());
    const fs::path combined = log_path("overtones");
    run_three(worker, average, [&] { return rows_of(combined).size() >= wanted; });
    finish(worker);
    ASSERT_FALSE(worker.run_failure());

    ASSERT_EQ(worker.tracked().size(), 3u);
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(worker.tracked()[t].harmonic, 2 * static_cast<int>(t) + 1);
        EXPECT_EQ(worker.tracked()[t].name, kNames[t]);
        // Each resonance keeps its own sweep, sample and histories for the windows.
        EXPECT_EQ(worker.amplitude_of(t).size(), 501u);
        EXPECT_EQ(worker.phase_of(t).size(), 501u);
        const auto latest = worker.latest_sample_of(t);
        ASSERT_TRUE(latest);
        EXPECT_EQ(worker.history(t, Worker::HistoryValue::frequency).front(), latest->frequency);
        EXPECT_EQ(worker.history(t, Worker::HistoryValue::time).front(),
                  static_cast<double>(latest->timestamp));
        EXPECT_NEAR(latest->frequency, worker.tracked()[t].peak_hz, 50.0 * (2 * t + 1));
    }
    // The single-run getters show the fundamental's histories.
    const auto dissipation = worker.history(0, Worker::HistoryValue::dissipation);
    ASSERT_EQ(worker.get_d2_buffer().size(), dissipation.size());
    EXPECT_EQ(worker.get_d2_buffer().front(), dissipation.front());
    // One sweep each per cycle, ascending, every one of them to its own band.
    auto exchanges = recorder->exchanges();
    for (auto& exchange : exchanges) exchange.first = line_of(exchange.first);
    std::vector<std::string> commands;
    for (std::size_t t = 0; t < 3; ++t)
        commands.push_back(
            line_of(SweepPlan::for_resonance(SerialProcess::load_frequencies_file(), int(t), 501)
                        .command()));
    ASSERT_GE(exchanges.size(), 3 * (average + wanted));
    for (std::size_t i = 0; i < exchanges.size(); ++i)
        ASSERT_EQ(exchanges[i].first, commands[i % 3]) << "exchange " << i;

    std::vector<std::vector<std::vector<std::string>>> logs;
    for (const std::string& name : kNames) logs.push_back(rows_of(log_path(name)));
    const auto rows = rows_of(combined);
    ASSERT_GE(rows.size(), wanted);
    for (const auto& log : logs) ASSERT_GE(log.size(), rows.size());
    EXPECT_EQ(lines_of(combined).front(),
              "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,F3,D3,DeltaF3_n,"
              "DeltaD3,Mass3,F5,D5,DeltaF5_n,DeltaD5,Mass5\r");

    // Each resonance alone, from its own recorded replies, in a directory of its own.
    testsupport::TempDir single_dir(true);
    install_calibration();
    for (std::size_t t = 0; t < 3; ++t) {
        auto replies = std::make_shared<std::deque<std::string>>();
        for (const auto& [command, reply] : exchanges)
            if (command == commands[t]) replies->push_back(reply);
        ScriptedPort port([replies](const std::string&) {
            if (replies->empty()) return std::string("s");
            std::string reply = replies->front();
            replies->pop_front();
            return reply;
        });
        Worker single(port.context(), std::string(ScriptedPort::name),
                      NumberFormat::round_trip(SerialProcess::load_frequencies_file().at(t)));
        single.set_average(average);
        {
            ConsoleCapture console;
            ASSERT_TRUE(single.start());
            ASSERT_TRUE(drive_until(
                single, [&] { return rows_of(log_path(kNames[t])).size() >= logs[t].size(); }));
            finish(single);
        }
        EXPECT_EQ(values_of(rows_of(log_path(kNames[t])), logs[t].size()),
                  values_of(logs[t], logs[t].size()))
            << kNames[t];
    }

    // Row i of the combined log holds row i of every resonance's log against row 0.
    const SauerbreyRelation sauerbrey(SerialProcess::load_frequencies_file().front());
    const double c = sauerbrey.mass_sensitivity_ng_per_cm2_per_hz();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 4u + 5u * 3u);
        // The date and time of the cycle's last sample: that of the 5th harmonic's row.
        EXPECT_EQ(row[0], logs[2][i][0]);
        EXPECT_EQ(row[1], logs[2][i][1]);
        double temperature = 0.0;
        for (std::size_t t = 0; t < 3; ++t) temperature += std::stod(logs[t][i][3]) / 3.0;
        EXPECT_NEAR(std::stod(row[3]), temperature, 0.006);
        for (std::size_t t = 0; t < 3; ++t) {
            const int n = 2 * static_cast<int>(t) + 1;
            const auto& f = logs[t][i];
            const auto& ref = logs[t][0];
            const std::size_t at = 4 + 5 * t;
            EXPECT_EQ(row[at], f[4]) << "F" << n;
            EXPECT_EQ(row[at + 1], f[5]) << "D" << n;
            const double shift = (std::stod(f[4]) - std::stod(ref[4])) / n;
            EXPECT_NEAR(std::stod(row[at + 2]), shift, 0.011) << "DeltaF" << n << "_n";
            EXPECT_EQ(row[at + 3],
                      NumberFormat::round_trip(std::stod(f[5]) - std::stod(ref[5]) + 0.0))
                << "DeltaD" << n;
            EXPECT_NEAR(std::stod(row[at + 4]), -c * std::stod(row[at + 2]), c * 0.006)
                << "Mass" << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Means, OvertoneRun, ::testing::Values(1, 50),
                         [](const ::testing::TestParamInfo<std::size_t>& p) {
                             return "Of" + std::to_string(p.param) + "Sweeps";
                         });

class LoadedCrystal : public OvertoneRun {
  protected:
    // Runs until the first row is the reference, puts `load` on the crystal, and runs on
    // until every resonance's means hold loaded sweeps only.
    CombinedReading loaded(const CrystalLoad& load, Worker& worker, SimulatedDevice& device) {
        const std::size_t average = 5;
        run_three(worker, average, [&] { return worker.latest_combined().has_value(); });
        device.instrument().set_load(load);
        const std::size_t at_load = rows_of(log_path("overtones")).size();
        EXPECT_TRUE(drive_until(worker, [&] {
            return rows_of(log_path("overtones")).size() >= at_load + average + 2;
        }));
        return *worker.latest_combined();
    }
};

TEST_F(LoadedCrystal, AFilmOfKnownMassShowsOnEveryHarmonic) {
    const double film = 2000.0;  // ng/cm²: -113 Hz on the fundamental
    SimulatedDevice device;
    Worker worker(device.context, SimulatedDevice::port());
    const CombinedReading reading = loaded(CrystalLoad{film, std::nullopt}, worker, device);
    ASSERT_EQ(reading.values.size(), 3u);
    for (const OvertoneRowValues& v : reading.values)
        EXPECT_NEAR(v.areal_mass_ng_per_cm2, film, 0.02 * film) << "harmonic " << v.harmonic;
    EXPECT_TRUE(reading.validity.sauerbrey_applies());
    // The file says the same, rounded.
    const auto last = rows_of(log_path("overtones")).back();
    for (std::size_t t = 0; t < 3; ++t)
        EXPECT_NEAR(std::stod(last[4 + 5 * t + 4]), film, 0.02 * film) << "Mass column " << t;

    // The user's reference: the latest row; the description says who chose it.
    ASSERT_TRUE(worker.set_reference());
    const CombinedReading at_reference = *worker.latest_combined();
    for (const OvertoneRowValues& v : at_reference.values) EXPECT_EQ(v.normalised_shift_hz, 0.0);
    const std::string json = testsupport::read_file(
        fs::path(Constants::csv_export_path) / (Constants::csv_filename() + "_overtones.json"));
    EXPECT_NE(json.find("\"chosen_by\": \"user\""), std::string::npos) << json;
    worker.reset_reference();
    const CombinedReading against_first = *worker.latest_combined();
    for (const OvertoneRowValues& v : against_first.values)
        EXPECT_NEAR(v.areal_mass_ng_per_cm2, film, 0.02 * film);
    EXPECT_NE(testsupport::read_file(fs::path(Constants::csv_export_path) /
                                     (Constants::csv_filename() + "_overtones.json"))
                  .find("\"chosen_by\": \"first row\""),
              std::string::npos);
    finish(worker);
}

TEST_F(LoadedCrystal, ALiquidRaisesTheValidityFlag) {
    SimulatedDevice device;
    Worker worker(device.context, SimulatedDevice::port());
    PhysicsSettings physics;
    physics.liquid = NewtonianLiquid::water_20c();
    worker.set_physics(physics);
    const CombinedReading reading =
        loaded(CrystalLoad{0.0, NewtonianLiquid::water_20c()}, worker, device);
    EXPECT_TRUE(reading.validity.dissipation_ratio_exceeded);
    EXPECT_FALSE(reading.validity.sauerbrey_applies());
    // The liquid stated is compared with every harmonic. (The peak of the detector's response
    // moves somewhat further than the motional branch under so heavy a damping, more so at
    // the higher harmonics, so only the direction is checked here.)
    ASSERT_EQ(reading.liquid.size(), 3u);
    for (const LiquidDeviation& d : reading.liquid)
        EXPECT_GT(d.frequency_ratio, 0.9) << "harmonic " << d.harmonic;
    finish(worker);
}

}  // namespace
