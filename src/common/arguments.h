#pragma once
#include "common/argumentParser.h"
#include "common/constants.h"
#include "common/logger.h"

#include <optional>
#include <string>
#include <vector>

// The program's command line: the four options of the instrument software plus the
// program's own additions, parsed once at start-up before anything is created.
class Arguments {
  public:
    Arguments();

    // Parses the command line. Help ends the program with status 0 (help on standard
    // output), a usage error with status 2 (usage and error on standard error); neither
    // touches the log.
    void create(int argc, char** argv);
    // The same without ending the program (tests, and the place that decides to end it).
    std::optional<ParseExit> create_from(const std::vector<std::string>& args);

    // Configures the logger with the chosen threshold and echo; a warning record when
    // create has not run. LoggerSetupError reaches the caller.
    void set_user_log_level();
    void _parse_log_level();

    int get_user_samples() const;
    bool get_user_console_log() const;
    bool get_simulate() const;

    // The program's own additions: a run without windows, raw recording and replay.
    bool get_headless() const;
    SourceType get_source() const;  // measurement unless --source calibration
    std::optional<std::string> get_port() const;
    std::optional<std::string> get_speed() const;
    bool get_export() const;
    std::optional<int> get_count() const;
    std::optional<double> get_duration() const;  // seconds
    // --overtones as given ("1,3,5" or "all") and --average, checked against the crystal
    // by the headless run.
    std::optional<std::string> get_overtones() const;
    std::optional<int> get_average() const;
    // --stability-window in seconds (given in minutes), and whether a headless run prints
    // the stability once a minute.
    std::optional<double> get_stability_window_s() const;
    bool get_stability_status() const;
    // --reference stable:MINUTES in seconds, and --drift-correction.
    std::optional<double> get_stable_reference_s() const;
    bool get_drift_correction() const;
    // --drift-window as given ("FROM-TO", seconds), read by the re-analysis.
    std::optional<std::string> get_drift_window() const;
    // --temperature-compensation, and --temperature-calibration's combined log.
    bool get_temperature_compensation() const;
    std::optional<std::string> get_temperature_calibration() const;
    // A headless measurement reads its event markers from standard input, one a line.
    bool get_markers_stdin() const;
    std::optional<std::string> get_record_raw() const;
    std::optional<std::string> get_replay() const;
    std::optional<int> get_sim_point_us() const;
    // Whether the port lists offer the system's serial ports (all but --no-system-ports).
    bool get_system_ports() const;
    // Where the data files go: --data-dir, or with --desktop the per-user directory;
    // neither keeps the working directory.
    std::optional<std::string> get_data_dir() const;
    bool get_desktop() const;
    bool get_reset_settings() const;
    // A re-analysis of a recording (no device, no windows) and what it changes.
    std::optional<std::string> get_reanalyse() const;
    std::optional<std::string> get_out() const;
    std::optional<int> get_filter_window() const;
    std::optional<double> get_spline_factor() const;
    // The control port's address as given, and whether its clients must send the token.
    std::optional<std::string> get_control() const;
    bool get_control_token() const;
    // "csv" or "xlsx": the combined log exported at the end of the run or re-analysis.
    std::optional<std::string> get_export_format() const;
    // Where the run's figures go at its end, and the PNGs' resolution (default 150 dpi).
    std::optional<std::string> get_save_plots() const;
    int get_plot_dpi() const;
    // A film solution of a table of shifts, and the physics it is solved with: the texts
    // as given, checked where they are used.
    std::optional<std::string> get_solve_film() const;
    std::optional<std::string> get_solution() const;
    std::optional<std::string> get_f1() const;
    std::optional<std::string> get_zq() const;
    std::optional<std::string> get_model() const;
    std::optional<std::string> get_film_density() const;
    std::optional<std::string> get_liquid() const;
    // The physics of a headless run and the film analysis and reference of a headless run
    // or a re-analysis, as texts.
    std::optional<std::string> get_electrode_area() const;
    std::optional<std::string> get_film_model() const;
    std::optional<std::string> get_reference() const;
    bool is_created() const { return result_.has_value(); }

    // INFO by default and with -i; DEBUG only with -d and without -i.
    static LoggerLevel threshold(bool info, bool debug);
    LoggerLevel log_level() const;

    const ArgumentParser& parser() const { return parser_; }

  private:
    // Combinations that the parser cannot see option by option; a usage error when one
    // is given.
    std::optional<std::string> combination_error(const ParseResult& result) const;
    // The text of a value option and whether a flag was given; none and false before a
    // parse that succeeded.
    std::optional<std::string> value_of(const char* key) const;
    bool flag_of(const char* key) const;

    ArgumentParser parser_;
    std::optional<ParseResult> result_;
};
