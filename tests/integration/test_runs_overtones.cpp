// Runs that track several resonances of the simulated K-5 in turn: each resonance's log is
// what a single-resonance run makes of the same sweeps, the combined log follows from those
// logs, and a load put on the crystal shows in the combined values.
#include "analysis/sauerbreyRelation.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "core/markerLog.h"
#include "core/measurementLog.h"
#include "link/exchangeRecorder.h"
#include "processors/calibrationProcess.h"
#include "processors/measurementSequence.h"
#include "processors/serialProcess.h"
#include "protocol/sweepCommand.h"
#include "protocol/sweepReply.h"
#include "simulator/crystalModel.h"
#include "test_runs_support.h"

#include <algorithm>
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

// The combined log of the Worker's run (none before it has started).
fs::path combined_of(const Worker& worker) {
    return worker.combined_log_path().value_or("");
}

fs::path description_of(const Worker& worker) {
    return fs::path(combined_of(worker)).replace_extension(".json");
}

// The fields of every data row of a CSV file, the header left out.
std::vector<std::vector<std::string>> rows_of(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    const auto lines = lines_of(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(split(line, ','));
        if (!line.empty() && line.back() == ',') rows.back().emplace_back();  // an empty last field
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
    run_three(worker, average, [&] { return rows_of(combined_of(worker)).size() >= wanted; });
    finish(worker);
    const fs::path combined = combined_of(worker);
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
        // The plots of several overtones draw the resonance model's values.
        EXPECT_EQ(worker.history(t, Worker::HistoryValue::series_frequency).front(),
                  latest->series_frequency);
        EXPECT_EQ(worker.history(t, Worker::HistoryValue::model_dissipation).front(),
                  latest->model_dissipation);
        EXPECT_TRUE(std::isfinite(latest->series_frequency)) << latest->model_status;
        EXPECT_EQ(worker.history(t, Worker::HistoryValue::time).front(),
                  static_cast<double>(latest->timestamp));
        EXPECT_NEAR(latest->frequency, worker.tracked()[t].peak_hz, 50.0 * (2 * t + 1));
    }
    // The single-run getters show the fundamental's histories.
    const auto dissipation = worker.history(0, Worker::HistoryValue::dissipation);
    ASSERT_EQ(worker.get_d2_buffer().size(), dissipation.size());
    EXPECT_EQ(worker.get_d2_buffer().front(), dissipation.front());
    // One sweep each per cycle, ascending: each resonance's first over its table band, the
    // later ones over bands of 501 points in whole hertz that follow its resonance.
    auto exchanges = recorder->exchanges();
    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    std::vector<SweepPlan> plans;
    for (std::size_t t = 0; t < 3; ++t)
        plans.push_back(SweepPlan::for_resonance(peaks, int(t), 501));
    ASSERT_GE(exchanges.size(), 3 * (average + wanted));
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const SweepPlan& plan = plans[i % 3];
        if (i < 3) {
            EXPECT_EQ(exchanges[i].first, plan.command()) << "exchange " << i;
        }
        const auto band = SweepCommand::parse_measurement(exchanges[i].first);
        ASSERT_TRUE(band.has_value()) << "exchange " << i;
        EXPECT_EQ(band->stop - band->start, 500 * band->step) << "exchange " << i;
        EXPECT_NEAR(0.5 * (band->start + band->stop), plan.overtone_value,
                    0.5 * (plan.stopF - plan.startF))
            << "exchange " << i;
    }

    std::vector<std::vector<std::vector<std::string>>> logs;
    for (const std::string& name : kNames) logs.push_back(rows_of(log_path(name)));
    const auto rows = rows_of(combined);
    ASSERT_GE(rows.size(), wanted);
    for (const auto& log : logs) ASSERT_GE(log.size(), rows.size());
    EXPECT_EQ(lines_of(combined).front(),
              "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,Gamma1,"
              "DeltaGamma1,F3,D3,DeltaF3_n,DeltaD3,Mass3,Gamma3,DeltaGamma3,F5,D5,DeltaF5_n,"
              "DeltaD5,Mass5,Gamma5,DeltaGamma5,Validity,Status\r");
    // Each resonance alone, from its own recorded replies, each processed over the band it
    // was swept over by the bookkeeping of a single resonance, in a directory of its own.
    testsupport::TempDir single_dir;
    fs::create_directories(single_dir.path() / Constants::csv_export_path);
    const Polynomial baseline = SerialProcess::baseline_coeffs();
    for (std::size_t t = 0; t < 3; ++t) {
        std::vector<ResonanceTrack> alone{ResonanceTrack(plans[t], average)};
        MeasurementSequence single(baseline, std::move(alone));
        MeasurementLog log(kNames[t], false, plans[t].readFREQ,
                           MeasurementLogPlace{single_dir.path().string(), "alone"});
        for (std::size_t i = t; i < exchanges.size(); i += 3) {
            const auto band = SweepCommand::parse_measurement(exchanges[i].first);
            const SequenceStep step =
                single.commit(single.process(0, plans[t].with_band(band->start, band->stop),
                                             SweepReply::convert(exchanges[i].second, 501, true)));
            if (step.published && step.published->sample)
                log.store(*step.published->sample, step.published->amplitude,
                          step.published->phase);
        }
        EXPECT_EQ(values_of(rows_of(log.log_path()), logs[t].size()),
                  values_of(logs[t], logs[t].size()))
            << kNames[t];
    }

    // Row i of the combined log holds the model's values of every resonance in cycle i,
    // against row 0; the date, time and temperature are those of the logs' rows.
    const SauerbreyRelation sauerbrey(SerialProcess::load_frequencies_file().front());
    const double c = sauerbrey.mass_sensitivity_ng_per_cm2_per_hz();
    constexpr std::size_t columns = 7;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 4u + columns * 3u + 2u);
        EXPECT_EQ(row.back(), "") << "no sweep failed";
        EXPECT_EQ(row[row.size() - 2], "shift too small to judge") << "nothing on the crystal";
        // The date and time of the cycle's last sample: that of the 5th harmonic's row.
        EXPECT_EQ(row[0], logs[2][i][0]);
        EXPECT_EQ(row[1], logs[2][i][1]);
        double temperature = 0.0;
        for (std::size_t t = 0; t < 3; ++t) temperature += std::stod(logs[t][i][3]) / 3.0;
        EXPECT_NEAR(std::stod(row[3]), temperature, 0.006);
        for (std::size_t t = 0; t < 3; ++t) {
            const int n = 2 * static_cast<int>(t) + 1;
            const std::size_t at = 4 + columns * t;
            const double f = std::stod(row[at]), gamma = std::stod(row[at + 5]);
            const double f_ref = std::stod(rows[0][at]), gamma_ref = std::stod(rows[0][at + 5]);
            // The crystal's own resonance: the simulated branch's, which drifts with the
            // temperature by well under a hertz per harmonic.
            EXPECT_NEAR(f, device.instrument().resonance_hz(n), 2.0 * n) << "F" << n;
            EXPECT_NEAR(gamma, device.instrument().half_bandwidth_hz(n),
                        0.02 * device.instrument().half_bandwidth_hz(n))
                << "Gamma" << n;
            // Γ is written to the hundredth of a hertz, D as it is.
            EXPECT_NEAR(std::stod(row[at + 1]), 2 * gamma / f, 0.011 / f) << "D" << n;
            EXPECT_NEAR(std::stod(row[at + 2]), (f - f_ref) / n, 0.011) << "DeltaF" << n << "_n";
            EXPECT_NEAR(std::stod(row[at + 3]), std::stod(row[at + 1]) - std::stod(rows[0][at + 1]),
                        1e-15)
                << "DeltaD" << n;
            EXPECT_NEAR(std::stod(row[at + 4]), -c * std::stod(row[at + 2]), c * 0.006)
                << "Mass" << n;
            EXPECT_NEAR(std::stod(row[at + 6]), gamma - gamma_ref, 0.011) << "DeltaGamma" << n;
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
    // `rows`: how many rows after the load (default: the means' length and two).
    CombinedReading loaded(const CrystalLoad& load, Worker& worker, SimulatedDevice& device,
                           std::size_t rows = 0) {
        const std::size_t average = 5;
        run_three(worker, average, [&] { return worker.latest_combined().has_value(); });
        device.instrument().set_load(load);
        // The run went on sweeping since the last drain (on a loaded machine, many cycles):
        // those sweeps, of the bare crystal, are rows only once drained. After one drain
        // that follows the load, only the cycle then in flight can still hold one.
        tick(worker);
        const std::size_t at_load = rows_of(combined_of(worker)).size();
        const std::size_t wanted = at_load + (rows ? rows : average + 2);
        EXPECT_TRUE(
            drive_until(worker, [&] { return rows_of(combined_of(worker)).size() >= wanted; }));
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
    const auto last = rows_of(combined_of(worker)).back();
    EXPECT_EQ(last.end()[-2], "Sauerbrey applies");
    for (std::size_t t = 0; t < 3; ++t)
        EXPECT_NEAR(std::stod(last[4 + 7 * t + 4]), film, 0.02 * film) << "Mass column " << t;

    // The user's reference: the latest row; the description says who chose it.
    ASSERT_TRUE(worker.set_reference());
    const CombinedReading at_reference = *worker.latest_combined();
    for (const OvertoneRowValues& v : at_reference.values) EXPECT_EQ(v.normalised_shift_hz, 0.0);
    const std::string json = testsupport::read_file(description_of(worker));
    EXPECT_NE(json.find("\"chosen_by\": \"user\""), std::string::npos) << json;
    worker.reset_reference();
    const CombinedReading against_first = *worker.latest_combined();
    for (const OvertoneRowValues& v : against_first.values)
        EXPECT_NEAR(v.areal_mass_ng_per_cm2, film, 0.02 * film);
    EXPECT_NE(testsupport::read_file(description_of(worker)).find("\"chosen_by\": \"first row\""),
              std::string::npos);
    finish(worker);
}

// A soft polymer film of known thickness, G' and G'' (a power-law modulus) through the
// whole processing: the combined rows solve for its areal mass and loss angle.
TEST_F(LoadedCrystal, ASoftFilmIsSolvedForItsMassModulusAndLossAngle) {
    SimulatedDevice device;
    Worker worker(device.context, SimulatedDevice::port());
    worker.set_film_analysis(FilmAnalysis{{3, 5, 3}, ModulusModel::power_law});
    // 200 nm at 1 g/cm³, G' = 2 MPa, G'' = 1 MPa at n = 3: φ = 26.6°, |Δf_3| = 3.6 kHz and
    // ΔΓ_3 = 60 Hz, well inside each harmonic's band.
    ViscoelasticFilm soft{20000.0, 1000.0, {2e6, 1e6}};
    const double phase = std::arg(soft.shear_modulus_pa);
    soft.modulus_exponent = phase / (3.14159265358979323846 / 2);
    CrystalLoad load;
    load.soft_film = soft;
    // Long enough after the load that the noise of the shifts is the noise again.
    const CombinedReading reading = loaded(load, worker, device, 40);
    ASSERT_TRUE(reading.film);
    EXPECT_EQ(reading.film_status, "solved");
    EXPECT_NEAR(reading.film->areal_mass_um_g_per_cm3, 0.2, 0.05 * 0.2);
    EXPECT_NEAR(reading.film->thickness_nm, 200.0, 0.05 * 200.0);
    EXPECT_NEAR(reading.film->phase_deg, phase * 180 / 3.14159265358979323846, 3.0);
    EXPECT_NEAR(reading.film->storage_modulus_pa, 2e6, 0.05 * 2e6);
    EXPECT_NEAR(reading.film->loss_modulus_pa, 1e6, 0.05 * 1e6);
    // The file has the film's columns, the solved row the same values.
    const auto lines = lines_of(combined_of(worker));
    EXPECT_NE(lines.front().find(",FilmDrho,FilmDrhoSigma,FilmMass,FilmThickness,FilmGrho3,"
                                 "FilmGrho3Sigma,FilmGStorage3,FilmGLoss3,FilmPhi,FilmPhiSigma,"
                                 "FilmStatus,Validity,Status\r"),
              std::string::npos)
        << lines.front();
    const auto last = rows_of(combined_of(worker)).back();
    EXPECT_NEAR(std::stod(last[25]), reading.film->areal_mass_um_g_per_cm3, 0.01 * 0.2);
    EXPECT_EQ(last[35], "solved");
    EXPECT_NE(testsupport::read_file(description_of(worker)).find("\"solution\": \"3.5_3\""),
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
    EXPECT_TRUE(reading.validity.bandwidth_ratio_exceeded);
    EXPECT_NEAR(reading.validity.bandwidth_ratio, 1.0, 0.05);  // a Newtonian liquid's
    EXPECT_FALSE(reading.validity.sauerbrey_applies());
    const std::string verdict = rows_of(combined_of(worker)).back().end()[-2];
    EXPECT_EQ(verdict.rfind("Sauerbrey does not apply: bandwidth shift over frequency shift ", 0),
              0u)
        << verdict;
    // The liquid stated is compared with every harmonic: the model's shifts are the
    // Kanazawa-Gordon ones the simulated crystal was given, in frequency and in bandwidth.
    ASSERT_EQ(reading.liquid.size(), 3u);
    for (const LiquidDeviation& d : reading.liquid) {
        EXPECT_NEAR(d.frequency_ratio, 1.0, 0.02) << "harmonic " << d.harmonic;
        EXPECT_NEAR(d.dissipation_ratio, 1.0, 0.05) << "harmonic " << d.harmonic;
    }
    finish(worker);
}

// Two runs of one program session, the second of other harmonics: each has a combined log
// and a description of its own, and the first run's files stay as that run left them.
TEST_F(OvertoneRun, EveryRunOfTheSessionWritesACombinedLogOfItsOwn) {
    SimulatedDevice device;
    Worker first(device.context, SimulatedDevice::port());
    run_three(first, 1, [&] { return rows_of(combined_of(first)).size() >= 2; });
    finish(first);
    const fs::path first_log = combined_of(first);
    const std::string first_rows = testsupport::read_file(first_log);
    const std::string first_description = testsupport::read_file(description_of(first));

    Worker second(device.context, SimulatedDevice::port());
    second.set_tracked_rows({0, 1});
    second.set_average(1);
    {
        ConsoleCapture console;
        ASSERT_TRUE(second.start());
        ASSERT_TRUE(drive_until(second, [&] { return rows_of(combined_of(second)).size() >= 2; }));
        finish(second);
    }
    const fs::path second_log = combined_of(second);
    ASSERT_NE(second_log, first_log);
    for (const fs::path& log : {first_log, second_log}) {
        // "<program start stamp>_<run START stamp>_overtones.csv", beside the other logs.
        EXPECT_EQ(log.parent_path(), fs::path(Constants::csv_export_path));
        EXPECT_EQ(log.filename().string().rfind(Constants::csv_filename() + "_", 0), 0u) << log;
    }
    EXPECT_EQ(testsupport::read_file(first_log), first_rows);
    EXPECT_EQ(testsupport::read_file(description_of(first)), first_description);
    EXPECT_EQ(lines_of(second_log).front(),
              "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,Gamma1,"
              "DeltaGamma1,F3,D3,DeltaF3_n,DeltaD3,Mass3,Gamma3,DeltaGamma3,Validity,Status\r");
    EXPECT_GE(rows_of(second_log).size(), 2u);
    EXPECT_NE(testsupport::read_file(description_of(second))
                  .find("\"combined_log\": \"" + second_log.filename().string() + "\""),
              std::string::npos);
    EXPECT_FALSE(second.write_failure());
}

// A sweep that fails (a reply the conversion refuses) in one cycle: that harmonic's cells of
// that cycle's row are empty and the status says so; every value written is the one of its
// own cycle, as the harmonic's own log has it; a cycle whose highest sweep failed has no row.
TEST_F(OvertoneRun, AFailedSweepLeavesItsHarmonicEmptyInThatCycleOnly) {
    auto instrument = std::make_shared<SimulatedInstrument>(zero_delay_settings());
    const std::map<int, long> failed_at{{3, 3}, {5, 5}, {1, 7}};  // harmonic: its cycle
    auto counts = std::make_shared<std::map<int, long>>();
    ScriptedPort port([=](const std::string& command) {
        // The band follows its resonance, so the harmonic is told by where the band lies.
        const auto band = SweepCommand::parse_measurement(command + "\n");
        const int n = band ? int(std::lround(0.5 * (band->start + band->stop) / 4995000.0)) : 0;
        const long cycle = (*counts)[n]++;
        const auto spoilt = failed_at.find(n);
        if (spoilt != failed_at.end() && spoilt->second == cycle)
            instrument->set_reply_fault(ReplyFault::non_numeric_field, 1);
        return instrument->reply_to(command).bytes;
    });
    Worker worker(port.context(), std::string(ScriptedPort::name));
    run_three(worker, 1, [&] { return rows_of(combined_of(worker)).size() >= 10; });
    finish(worker);

    const auto failures_before = [&](int n, long cycle) {
        const auto f = failed_at.find(n);
        return f != failed_at.end() && f->second < cycle ? 1L : 0L;
    };
    std::vector<std::vector<std::vector<std::string>>> logs;
    for (const std::string& name : kNames) logs.push_back(rows_of(log_path(name)));
    const auto rows = rows_of(combined_of(worker));
    ASSERT_GE(rows.size(), 10u);
    // With means of one sweep, a resonance's first sample is that of its second sweep.
    long cycle = 1;
    for (std::size_t i = 0; i < rows.size(); ++i, ++cycle) {
        if (cycle == failed_at.at(5)) ++cycle;  // no row for it
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 27u);
        std::string status;
        for (std::size_t t = 0; t < 3; ++t) {
            const int n = 2 * static_cast<int>(t) + 1;
            const std::size_t at = 4 + 7 * t;
            if (failed_at.at(n) == cycle) {
                status += (status.empty() ? "" : "; ") + std::string("n=") + std::to_string(n) +
                          ": sweep failed";
                for (std::size_t k = at; k < at + 7; ++k) EXPECT_EQ(row[k], "") << "n=" << n;
                continue;
            }
            // The model's series resonance, beside the amplitude peak of the same sweep: the
            // detector's circuit pulls the peak off the series resonance by a part of the
            // half bandwidth (about 20 Hz at n = 5 here, moving by a few hertz as the band
            // follows), never by a whole one; another harmonic's value lies kHz away.
            const auto& own = logs[t].at(std::size_t(cycle - 1 - failures_before(n, cycle)));
            const double half_bandwidth = std::stod(row[at + 5]);
            EXPECT_NEAR(std::stod(row[at]), std::stod(own[4]), half_bandwidth) << "F" << n;
            if (t == 2) {
                EXPECT_EQ(row[1], own[1]) << "the time of the cycle's last sweep";
            }
        }
        EXPECT_EQ(row.back(), status);
    }
}

// The constants set with OK during the run: the next rows' mass uses them, the description
// holds them, and a marker records them (one marker per change, none for the same values).
TEST_F(OvertoneRun, ConstantsChangedDuringTheRunApplyAtOnce) {
    SimulatedDevice device;
    Worker worker(device.context, SimulatedDevice::port());
    run_three(worker, 1, [&] { return worker.latest_combined().has_value(); });
    PhysicsSettings physics;
    physics.quartz.acoustic_impedance = 9.0e6;
    physics.film.electrode_area_cm2 = 0.25;
    worker.set_physics(physics);
    const std::size_t markers = worker.markers().size();
    worker.set_physics(physics);
    EXPECT_EQ(worker.markers().size(), markers) << "the same values again are no change";
    const std::size_t at_change = rows_of(combined_of(worker)).size();
    ASSERT_TRUE(
        drive_until(worker, [&] { return rows_of(combined_of(worker)).size() >= at_change + 2; }));
    const CombinedReading reading = *worker.latest_combined();
    finish(worker);

    const std::string text =
        "Physical constants: Z_q 9000000.0 kg/(m² s), film density 1.0 g/cm³, electrode area "
        "0.25 cm², liquid none";
    EXPECT_EQ(worker.markers().at(markers - 1).text, text);
    EXPECT_NE(testsupport::read_file(MarkerLog::file_path()).find(",\"" + text + "\"\r\n"),
              std::string::npos);
    const std::string json = testsupport::read_file(description_of(worker));
    for (const char* key :
         {"\"quartz_acoustic_impedance_kg_per_m2_s\": 9000000", "\"electrode_area_cm2\": 0.25"})
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
    const SauerbreyRelation now(SerialProcess::load_frequencies_file().front(), physics.quartz);
    for (const OvertoneRowValues& v : reading.values)
        EXPECT_DOUBLE_EQ(v.areal_mass_ng_per_cm2,
                         now.areal_mass_ng_per_cm2(v.normalised_shift_hz, 1) + 0.0)
            << "n=" << v.harmonic;
    EXPECT_EQ(worker.physics().film.electrode_area_cm2, 0.25);
}

// The combined log's name taken by a directory: the rows are lost, and the Worker says why
// until the next start.
TEST_F(OvertoneRun, ACombinedLogThatCannotBeWrittenIsSaid) {
    SimulatedDevice device;
    Worker worker(device.context, SimulatedDevice::port());
    worker.set_tracked_rows({0, 1});
    worker.set_average(1);
    ConsoleCapture console;
    ASSERT_TRUE(worker.start());
    fs::create_directories(combined_of(worker));
    ASSERT_TRUE(drive_until(worker, [&] { return worker.latest_combined().has_value(); }));
    finish(worker);
    const auto failure = worker.write_failure();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find(combined_of(worker).string()), std::string::npos) << *failure;
    EXPECT_FALSE(rows_of(log_path(kNames[0])).empty()) << "the resonances' own logs go on";
}

}  // namespace
