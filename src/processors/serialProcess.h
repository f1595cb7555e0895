#pragma once
#include "numerics/polynomial.h"
#include "processors/acquisitionProcess.h"
#include "processors/measurementSequence.h"
#include "processors/resonanceTrack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The three columns of a calibration file.
struct CalibrationData {
    std::vector<double> frequency;
    std::vector<double> amplitude;
    std::vector<double> phase;
};

// Measurement mode: sweeps the device without pause around the selected resonance,
// processes every sweep and publishes the results on the channels until stopped.
class SerialProcess : public AcquisitionProcess {
  public:
    SerialProcess(ParserProcess parser, RunContext context);

    // Port settings, the peak frequencies and the overtone index of `speed` (the requested
    // resonance as text). Throws NumericTableError when the peak-frequency file cannot be
    // read. True when the port is available.
    bool open(const std::optional<std::string>& port,
              const std::optional<std::string>& speed = std::nullopt) override;

    // The peak-file rows to track and the sweeps in each mean, before open(). No row or
    // one row: the single-resonance run (one row overrides the resonance of `speed`).
    // Several: they are swept in ascending order, one sweep each per cycle.
    void track(std::vector<int> rows, std::size_t average = Constants::environment);
    // The rows the run tracks, ascending (after open), and their plans.
    std::vector<int> tracked_rows() const;
    std::vector<SweepPlan> tracked_plans(int samples) const;

    // Prints the device-setup line on every call and keeps the band for the run.
    SweepPlan get_frequencies(int samples);

    // The resonances offered for selection, highest first, as round-trip texts.
    static std::vector<std::string> get_speeds();
    static std::vector<double> load_frequencies_file();
    // The calibration file of the crystal type the peak-frequency file describes.
    static CalibrationData load_calibration_file();
    // The degree-8 baseline of the calibration amplitude over its frequency.
    static Polynomial baseline_coeffs();
    // The band a sweep may cover: the calibration's frequencies, where its baseline holds.
    static SweepLimits limits_of(const std::vector<double>& calibration_frequency);
    static BaselineFit baseline_correction(const std::vector<double>& x,
                                           const std::vector<double>& y, int poly_order);

    void run() override;

    // Takes one exchange of the run, in order, and publishes what it gave: the sweep's
    // arrays and, from the end of the warm-up, its Sample of averages, then the status. A
    // failed exchange is counted and warned about; an abandoned sweep leaves no trace but
    // its status. RunFailure when the port has gone.
    void elaborate(MeasurementSequence& sequence, SweepOutcome outcome);

    int overtone_index() const { return _overtone; }
    double requested_resonance() const { return _speed; }
    int left_cut() const { return _left_cut; }
    int right_cut() const { return _right_cut; }

  protected:
    std::unique_ptr<AcquisitionProcess> clone() const override;

  private:
    double _speed = 0.0;
    int _overtone = 0;
    double _startF = 0.0, _stopF = 0.0;
    std::int64_t _usb_errors = 0;
    int _left_cut = 0, _right_cut = 0;
    std::vector<int> _rows;  // several resonances, ascending; empty for a single run
    std::size_t _average = Constants::environment;

    void _sweep_loop(SerialLink& link, const Polynomial& coeffs,
                     const std::vector<SweepPlan>& plans,
                     const std::optional<SweepLimits>& following);
    static void _report_progress(int k, class ConsoleProgressBar& bar, int warm_up);
};
