#pragma once
#include "numerics/polynomial.h"
#include "processors/acquisitionProcess.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Relative maxima of a calibration sweep: where they lie and how high they are.
struct FoundPeaks {
    std::vector<double> mag_frequencies;
    std::vector<double> mag_values;
    std::vector<double> phase_frequencies;
    std::vector<double> phase_values;
};

// Calibration mode: scans 1-51 MHz once in ten sections, finds the crystal's resonances,
// checks that they fit a 5 MHz or a 10 MHz crystal and stores the peak-frequency file and
// the calibration sweep that measurement mode reads.
class CalibrationProcess : public AcquisitionProcess {
  public:
    static constexpr const char* crystal_5MHz = "@5MHz_QCM";
    static constexpr const char* crystal_10MHz = "@10MHz_QCM";

    CalibrationProcess(ParserProcess parser, RunContext context);

    // `speed` is the crystal type. Any text other than the two crystal types is refused
    // (false, with a console warning): it has no peak distance and no file names.
    bool open(const std::optional<std::string>& port,
              const std::optional<std::string>& speed = std::nullopt) override;

    static std::vector<std::string> get_speeds();

    void run() override;

    // Amplitude and phase each minus their degree-8 baseline over the frequencies.
    static std::pair<std::vector<double>, std::vector<double>> baseline_correction(
        const std::vector<double>& readFREQ, const std::vector<double>& data_mag,
        const std::vector<double>& data_ph);
    static BaselineFit baseline_estimation(const std::vector<double>& x,
                                           const std::vector<double>& y, int poly_order);
    static FoundPeaks FindPeak(const std::vector<double>& freq, const std::vector<double>& mag,
                               const std::vector<double>& phase, std::size_t dist);

    // Five peaks with the first within (4, 6) MHz, or three with the first within
    // (9, 11) MHz, whatever crystal type was chosen.
    static bool peaks_acceptable(const std::vector<double>& peak_frequencies);
    // "[4995000.0, 14985000.0]": round-trip texts, comma and blank between, "[]" if none.
    static std::string peak_list_text(const std::vector<double>& frequencies);

    const std::string& crystal_type() const { return _speed; }
    int crystal_index() const { return _crystal; }

  protected:
    std::unique_ptr<AcquisitionProcess> clone() const override;

  private:
    std::string _speed;
    int _crystal = 0;  // 0: 5 MHz, 1: 10 MHz
    int _error = 0;
    int _peak_error = 0;
    std::string _failure;  // what went wrong, for the outcome message
    std::vector<double> _joined_amplitude;
    std::vector<double> _joined_phase;

    // True when all ten sections arrived.
    bool _scan(SerialLink& link);
    void _evaluate();
    void _save(const FoundPeaks& peaks);
};
