#pragma once
#include <optional>
#include <string>
#include <vector>

// The band a measurement sweeps around one resonance, and how a sweep of it is smoothed.
struct OvertoneWindow {
    std::string name;
    double peak_frequency = 0.0;  // Hz
    double start = 0.0;           // Hz
    double stop = 0.0;            // Hz
    int sg_window = 0;            // Savitzky-Golay window, points (odd)
    double spline_factor = 0.0;

    bool operator==(const OvertoneWindow& other) const;
};

// The settings of one row of an overtone table; the peak comes from the calibration.
struct OvertoneRow {
    const char* name;
    double left_offset;
    double right_offset;
    int sg_window;
    double spline_factor;
};

// Shared lookup of the two crystal tables: the entry is found by index first, and only
// an existing entry reads the peak list.
class OvertoneTable {
  public:
    OvertoneTable(const OvertoneRow* rows, int count, std::vector<double> peak_frequencies);

    std::optional<OvertoneWindow> lookup(int index) const;
    // The window of a row that exists; the peak list must hold the index (the measurement
    // only passes an index within the list).
    OvertoneWindow row(int index) const;
    int size() const { return count_; }
    const std::vector<double>& peak_frequencies() const { return peak_frequencies_; }

  private:
    const OvertoneRow* rows_;
    int count_;
    std::vector<double> peak_frequencies_;
};

// 5 MHz crystal: fundamental and the 3rd to 9th overtones (five resonances).
class Overtone_Switcher_5MHz {
  public:
    explicit Overtone_Switcher_5MHz(std::vector<double> peak_frequencies = {});
    std::optional<OvertoneWindow> overtone5MHz_to_freq_range(int index) const;

    OvertoneWindow overtone_0() const { return table_.row(0); }
    OvertoneWindow overtone_1() const { return table_.row(1); }
    OvertoneWindow overtone_2() const { return table_.row(2); }
    OvertoneWindow overtone_3() const { return table_.row(3); }
    OvertoneWindow overtone_4() const { return table_.row(4); }

  private:
    OvertoneTable table_;
};

// 10 MHz crystal: fundamental, 3rd and 5th overtones (three resonances).
class Overtone_Switcher_10MHz {
  public:
    explicit Overtone_Switcher_10MHz(std::vector<double> peak_frequencies = {});
    std::optional<OvertoneWindow> overtone10MHz_to_freq_range(int index) const;

    OvertoneWindow overtone_0() const { return table_.row(0); }
    OvertoneWindow overtone_1() const { return table_.row(1); }
    OvertoneWindow overtone_2() const { return table_.row(2); }

  private:
    OvertoneTable table_;
};

// The crystal type follows from how many peaks the calibration found.
enum class CrystalType { MHz5, MHz10 };

class OvertoneTables {
  public:
    // 5 peaks -> 5 MHz, 3 peaks -> 10 MHz; anything else is std::invalid_argument
    // ("unexpected number of peak frequencies: N (expected 5 or 3)").
    static CrystalType crystal_for_peak_count(std::size_t count);
    // Picks the table by the peak count and looks the index up in it. Throws
    // std::invalid_argument for a peak count of neither table; nullopt for an index
    // without an entry.
    static std::optional<OvertoneWindow> window_for(const std::vector<double>& peak_frequencies,
                                                    int index);
    // The harmonic number n of a row of the peak-frequency file: the calibration finds the
    // odd resonances in ascending order (1, 3, 5, 7, 9 on a 5 MHz crystal, 1, 3, 5 on a
    // 10 MHz one), so row i is n = 2i + 1 and row 0 is the fundamental f0. Throws like
    // window_for for a peak count of neither table; nullopt for an index without an entry.
    static std::optional<int> harmonic_for(std::size_t peak_count, int index);
    // The same rule for a row known to exist.
    static constexpr int harmonic_of_row(int row) { return 2 * row + 1; }
    // The calibration file (5 MHz or 10 MHz) that belongs to the peak count.
    static const std::string& calibration_path_for(std::size_t peak_count);
};
