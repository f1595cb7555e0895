#pragma once
#include "common/ringBuffer.h"
#include "numerics/polynomial.h"
#include "processors/acquisitionProcess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a measurement sweeps around the selected resonance, and how it smooths a sweep.
struct SweepPlan {
    std::string overtone_name;     // "fundamental", "3th Overtone", ...
    double overtone_value = 0.0;   // peak frequency, Hz
    int harmonic = 1;              // n of the swept resonance
    double fundamental_hz = 0.0;   // f0: the calibration's first peak
    double fStep = 0.0;            // Hz
    std::vector<double> readFREQ;  // the sweep's grid, Hz
    int SG_window = 0;
    std::int64_t Spline_points = 0;  // a 1 Hz grid over the band
    double Spline_factor = 0.0;
};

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

    // Prints the device-setup line on every call and keeps the band for the run.
    SweepPlan get_frequencies(int samples);

    // The resonances offered for selection, highest first, as round-trip texts.
    static std::vector<std::string> get_speeds();
    static std::vector<double> load_frequencies_file();
    // The calibration file of the crystal type the peak-frequency file describes.
    static CalibrationData load_calibration_file();
    // The degree-8 baseline of the calibration amplitude over its frequency.
    static Polynomial baseline_coeffs();
    static BaselineFit baseline_correction(const std::vector<double>& x,
                                           const std::vector<double>& y, int poly_order);

    void run() override;

    // Processes one sweep and publishes it as one message: its arrays and, from the end
    // of the warm-up, its Sample of averages. Throws when the filter refuses its window;
    // an abandoned sweep leaves no trace.
    void elaborate(int k, const Polynomial& coeffs_all, const std::vector<double>& readFREQ,
                   int samples, const std::vector<double>& Xm, const std::vector<double>& Xp,
                   double temperature, int SG_window_size, std::int64_t Spline_points,
                   double Spline_factor);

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
    RingBuffer _frequency_history;
    RingBuffer _dissipation_history;
    RingBuffer _temperature_history;

    void _sweep_loop(SerialLink& link, const Polynomial& coeffs, const SweepPlan& plan);
    static void _report_progress(int k, class ConsoleProgressBar& bar);
};
