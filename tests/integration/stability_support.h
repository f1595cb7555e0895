#pragma once
// Baselines of the simulated K-5 in its own time: a Worker runs against the simulated device
// without delay while a recording keeps every exchange stamped with the instrument's clock,
// and the re-analysis of that recording gives the combined log as a run of that many
// minutes would have written it. An hour of the crystal's time takes seconds.
#include "common/console.h"
#include "common/constants.h"
#include "common/localClock.h"
#include "core/reanalysis.h"
#include "core/worker.h"
#include "link/rawRecording.h"
#include "processors/calibrationProcess.h"
#include "test_runs_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>
#include <mutex>

namespace stability {

using namespace runs;

// Forwards to a raw recording, each exchange stamped with the simulated instrument's clock
// when its reply was complete (and the run's ending, changes and markers translated to that
// clock).
class SimulatedClockRecorder : public ExchangeRecorder {
  public:
    SimulatedClockRecorder(const std::string& directory, const SimulatedInstrument& instrument,
                           std::int64_t start_us)
        : _recording(directory), _instrument(instrument), _start_us(start_us) {}

    void record(const std::string& command, const std::string& reply_bytes,
                const ExchangeTimes& times) override {
        ExchangeTimes simulated = times;
        simulated.stamp_us = _start_us + static_cast<std::int64_t>(_instrument.clock_s() * 1e6);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stamps[times.stamp_us] = simulated.stamp_us;
        }
        _recording.record(command, reply_bytes, simulated);
    }
    void begin_run(const RunDescription& run) override { _recording.begin_run(run); }
    void end_run(const RunEnding& ending) override {
        RunEnding simulated = ending;
        if (ending.last_stored_stamp_us)
            simulated.last_stored_stamp_us = translated(*ending.last_stored_stamp_us);
        _recording.end_run(simulated);
    }
    // The markers on the same clock (START at its zero), so that a marker made from the rows
    // lies between START and STOP.
    void add_marker(const SessionMarker& marker) override {
        SessionMarker simulated = marker;
        simulated.timestamp_us = _start_us + static_cast<std::int64_t>(_instrument.clock_s() * 1e6);
        simulated.relative_time = _instrument.clock_s();
        _recording.add_marker(simulated);
    }
    void combined_change(const CombinedChange& change) override {
        CombinedChange simulated = change;
        if (change.after_row_us) simulated.after_row_us = translated(*change.after_row_us);
        _recording.combined_change(simulated);
    }

  private:
    std::int64_t translated(std::int64_t stamp) {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _stamps.find(stamp);
        return it == _stamps.end() ? stamp : it->second;
    }
    RawRecording _recording;
    const SimulatedInstrument& _instrument;
    std::int64_t _start_us;
    std::mutex _mutex;
    std::map<std::int64_t, std::int64_t> _stamps;
};

// A test in its own working directory holding the simulated crystal's calibration and the
// log directory, with the console captured.
class SimulatedCrystalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        simulated_calibration();  // before this test's directory becomes the working one
        dir = std::make_unique<testsupport::TempDir>(true);
        install_in_working_directory();
    }
    // The simulated crystal's calibration and the log directory, in the working directory.
    static void install_in_working_directory() {
        fs::create_directories(Constants::csv_calibration_export_path);
        testsupport::write_file(Constants::cvs_peakfrequencies_path(),
                                simulated_calibration().peaks);
        testsupport::write_file(Constants::csv_calibration_path(),
                                simulated_calibration().calibration);
        make_log_directory();
    }
    std::unique_ptr<testsupport::TempDir> dir;
    ConsoleCapture console;
};

// What a simulated baseline run gives.
struct Baseline {
    QJsonObject description;        // the combined log's description after the re-analysis
    std::vector<std::string> rows;  // the combined log's lines, header first
    std::string description_text, combined_text;
    std::string combined_log;  // its path
    std::string markers;       // the marker file's text

    // The stability entry of harmonic n.
    QJsonObject of(int harmonic) const {
        for (const QJsonValue v : description["stability"].toObject()["harmonics"].toArray())
            if (v.toObject()["harmonic"].toInt() == harmonic) return v.toObject();
        return {};
    }
};

struct BaselineSetup {
    InstrumentSettings instrument;
    std::vector<int> rows{1};  // n = 3 alone
    std::size_t average = 10;
    PhysicsSettings physics;
    StabilitySettings stability;
    double minutes = 11.0;  // of the crystal's clock
};

// The instrument of these runs: replies at once, a second of its clock per sweep, no
// temperature coefficient unless the test gives one.
inline InstrumentSettings quiet_instrument() {
    InstrumentSettings settings = zero_delay_settings();
    settings.unpaced_point_time_s = 1.0 / 501;
    settings.ppm_per_kelvin = 0.0;
    return settings;
}

// The recording "raw" re-analysed into `out`, its combined rows compensated with
// `calibration` when there is one.
inline Baseline reanalysed(const std::string& out,
                           std::optional<TemperatureCalibration> calibration = std::nullopt,
                           std::optional<std::pair<double, double>> drift_window = std::nullopt) {
    ReanalysisOptions options;
    options.recording = "raw";
    options.output_root = out;
    options.threads = 4;
    options.temperature_calibration = std::move(calibration);
    options.drift_correction = drift_window.has_value();
    options.drift_window = drift_window;
    const ReanalysisOutcome outcome = Reanalysis::run(options);
    Baseline b;
    if (!outcome.markers.empty()) b.markers = testsupport::read_file(outcome.markers);
    b.description_text = testsupport::read_file(outcome.combined_description);
    b.combined_text = testsupport::read_file(outcome.combined_log);
    b.description = QJsonDocument::fromJson(QByteArray::fromStdString(b.description_text)).object();
    b.rows = lines_of(outcome.combined_log);
    b.combined_log = outcome.combined_log;
    return b;
}

// Runs `setup` in the working directory (which must hold the calibration), recording it in
// "raw"; simulated_baseline also re-analyses it into "out".
inline void record_baseline(const BaselineSetup& setup) {
    SimulatedDevice device;
    device.instrument().configure(setup.instrument);
    const std::int64_t start_us = LocalClock::now_as_if_utc_us();
    auto recorder = std::make_shared<SimulatedClockRecorder>("raw", device.instrument(), start_us);
    device.context.recorders.add(recorder);
    {
        Worker worker(device.context, SimulatedDevice::port());
        worker.set_tracked_rows(setup.rows);
        worker.set_average(setup.average);
        worker.set_physics(setup.physics);
        worker.set_stability(setup.stability);
        EXPECT_TRUE(worker.start());
        EXPECT_TRUE(drive_until(worker, [&] {
            return device.instrument().clock_s() >= setup.minutes * 60.0 || !worker.is_running();
        }));
        worker.stop();
        EXPECT_TRUE(drive_until(worker, [&] { return !worker.is_running(); }));
        Worker::join_all_runs();
        worker.drain();
    }
}

inline Baseline simulated_baseline(const BaselineSetup& setup) {
    record_baseline(setup);
    return reanalysed("out");
}

}  // namespace stability
