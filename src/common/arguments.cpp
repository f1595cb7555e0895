/*
 * Defines the program's command line: its options, the checks on each value, the rules on which
 * options go together, and typed access to the outcome. The constructor registers the options with
 * parser_; create_from() parses, runs combination_error() and only then keeps the result in
 * result_, and create() does the same but ends the process on help or an error. The getters read
 * result_ through value_of() and flag_of(), converting text that the validators have already
 * accepted. Until a parse has succeeded they answer as if no option had been given.
 */
#include "common/arguments.h"

#include "common/console.h"
#include "common/constants.h"
#include "common/numberFormat.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

// These are the keys under which the parser stores each option. For an option with a value the key
// in upper case is also its placeholder in the help, so "seconds" shows as SECONDS and renaming a
// key changes the help. Two options must not share a key, or one would overwrite the other.
constexpr const char* kInfo = "log_level_info";
constexpr const char* kDebug = "log_level_debug";
constexpr const char* kConsole = "log_to_console";
constexpr const char* kSamples = "user_samples";
constexpr const char* kSimulate = "simulate";
constexpr const char* kHeadless = "headless";
constexpr const char* kSource = "source";
constexpr const char* kPort = "port";
constexpr const char* kSpeed = "speed";
constexpr const char* kExport = "export";
constexpr const char* kCount = "count";
constexpr const char* kDuration = "seconds";
constexpr const char* kMarkersStdin = "markers_stdin";
constexpr const char* kStabilityWindow = "minutes";
constexpr const char* kStabilityStatus = "stability_status";
constexpr const char* kReference = "reference";
constexpr const char* kDriftCorrection = "drift_correction";
constexpr const char* kDriftWindow = "from_to";
constexpr const char* kTemperatureCalibration = "temperature_calibration";
constexpr const char* kTemperatureCompensation = "temperature_compensation";
constexpr const char* kRecordRaw = "record_dir";
constexpr const char* kReplay = "replay_dir";
constexpr const char* kSimPointUs = "microseconds";
constexpr const char* kNoSystemPorts = "no_system_ports";
constexpr const char* kDataDir = "data_dir";
constexpr const char* kDesktop = "desktop";
constexpr const char* kResetSettings = "reset_settings";
constexpr const char* kOvertones = "harmonics";
constexpr const char* kAverage = "sweeps";
constexpr const char* kReanalyse = "reanalyse_dir";
constexpr const char* kOut = "out_dir";
constexpr const char* kFilterWindow = "filter_window";
constexpr const char* kSplineFactor = "spline_factor";
constexpr const char* kControl = "address";
constexpr const char* kExportFormat = "format";
constexpr const char* kSavePlots = "plots_dir";
constexpr const char* kPlotDpi = "dpi";
constexpr const char* kControlToken = "control_token";
constexpr const char* kSolveFilm = "shifts_csv";
constexpr const char* kSolution = "solution";
constexpr const char* kFundamental = "hz";
constexpr const char* kQuartzImpedance = "z";
constexpr const char* kModel = "model";
constexpr const char* kFilmDensity = "g_per_cm3";
constexpr const char* kLiquid = "liquid";
constexpr const char* kFilmModel = "film_model";
constexpr const char* kElectrodeArea = "cm2";

// The two words --source accepts. The validator, get_source() and the rules on calibrations all
// compare with them, letter case included.
constexpr const char* kMeasurement = "measurement";
constexpr const char* kCalibration = "calibration";

// The options that only a run without windows uses: in the windows these choices are
// made in the control window. Destination and option name.
struct Named {
    // dest finds the value in the result, while option is the spelling shown in the refusal; the
    // two often differ, as "seconds" and "--duration" do.
    const char* dest;
    const char* option;
};
// Only options with a value belong in this table, because its loop asks result.value(), which does
// not see flags. Flags such as --export have tests of their own in combination_error().
constexpr Named headless_only[] = {
    {kSource, "--source"},      {kPort, "--port"},
    {kSpeed, "--speed"},        {kCount, "--count"},
    {kDuration, "--duration"},  {kOvertones, "--overtones"},
    {kAverage, "--average"},    {kStabilityWindow, "--stability-window"},
    {kReference, "--reference"}};

// The options a re-analysis alone takes, and the options it does not take: it has no
// device, no run to choose and no recording to make.
constexpr Named reanalysis_only[] = {{kFilterWindow, "--filter-window"},
                                     {kSplineFactor, "--spline-factor"},
                                     {kDriftWindow, "--drift-window"}};
// --average and --stability-window are left out because a re-analysis accepts them. --simulate and
// --stability-status are refused separately, being flags.
constexpr Named not_with_reanalysis[] = {
    {kSource, "--source"},      {kPort, "--port"},
    {kSpeed, "--speed"},        {kCount, "--count"},
    {kDuration, "--duration"},  {kRecordRaw, "--record-raw"},
    {kReplay, "--replay"},      {kSimPointUs, "--sim-point-us"},
    {kOvertones, "--overtones"}};

// The physics and film analysis options and the runs that take them: a film solution of a
// table of shifts, a headless run, a re-analysis.
struct Scoped {
    const char* dest;
    const char* option;
    // One column per kind of run. Each row needs at least one true, since the refusal names the
    // runs whose column is set.
    bool solve_film, headless, reanalysis;
};
// Read across: --zq is taken with --solve-film and --headless, and otherwise refused with "only
// with --solve-film or --headless". A new physics option needs a row here, or none of its misuses
// is caught by the loop.
constexpr Scoped physics_options[] = {
    {kFundamental, "--f1", true, false, false},
    {kModel, "--model", true, false, false},
    {kSolution, "--solution", true, true, true},
    {kQuartzImpedance, "--zq", true, true, false},
    {kFilmDensity, "--film-density", true, true, false},
    {kLiquid, "--liquid", true, true, false},
    {kElectrodeArea, "--electrode-area", false, true, false},
    {kFilmModel, "--film-model", false, true, true},
    {kReference, "--reference", false, true, true},
};
// --stability-window and --drift-window need no entry: a film solution is neither headless nor a
// re-analysis, so the loops over headless_only and reanalysis_only refuse them later.
constexpr Named not_with_solve_film[] = {{kSource, "--source"},
                                         {kPort, "--port"},
                                         {kSpeed, "--speed"},
                                         {kCount, "--count"},
                                         {kDuration, "--duration"},
                                         {kRecordRaw, "--record-raw"},
                                         {kReplay, "--replay"},
                                         {kSimPointUs, "--sim-point-us"},
                                         {kOvertones, "--overtones"},
                                         {kAverage, "--average"},
                                         {kReanalyse, "--reanalyse"},
                                         {kControl, "--control"},
                                         {kExportFormat, "--export-format"},
                                         {kSavePlots, "--save-plots"},
                                         {kFilterWindow, "--filter-window"},
                                         {kSplineFactor, "--spline-factor"}};

// The Savitzky-Golay filter fits cubics: its window is odd, holds more than four points
// and fits in a sweep.
std::optional<std::string> filter_window(const std::string& text) {
    // The test for a value comes first because the others dereference it. So 5 and 7 pass, while 6
    // (even) and 3 (too short) are refused. The limit follows the constant, but the help text of
    // --filter-window writes it out as 501 and has to be changed by hand.
    const auto v = ArgumentParser::parse_whole_number(text);
    if (!v || *v < 5 || *v > Constants::argument_default_samples || *v % 2 == 0)
        return "must be an odd whole number from 5 to " +
               std::to_string(Constants::argument_default_samples) + ": '" + text + "'";
    return std::nullopt;
}

std::optional<std::string> spline_factor(const std::string& text) {
    double v = 0.0;
    // isfinite() is needed besides the comparison: a NaN is not less than or equal to 0 and would
    // otherwise pass.
    if (!NumberFormat::parse_double(text, v) || !std::isfinite(v) || v <= 0.0)
        return "must be a number greater than 0: '" + text + "'";
    return std::nullopt;
}

// The comparison is exact, so "Calibration" with a capital is refused.
std::optional<std::string> source_choice(const std::string& text) {
    if (text == kMeasurement || text == kCalibration) return std::nullopt;
    return "invalid choice: '" + text + "' (choose from '" + kMeasurement + "', '" + kCalibration +
           "')";
}

std::optional<std::string> positive_seconds(const std::string& text) {
    double seconds = 0.0;
    // Text that is no finite number and a number that is too small get different messages; the
    // finite test has to come first, as a NaN would slip through the comparison below.
    if (!NumberFormat::parse_double(text, seconds) || !std::isfinite(seconds))
        return "invalid number of seconds: '" + text + "'";
    if (seconds <= 0.0) return "must be more than 0 seconds: '" + text + "'";
    return std::nullopt;
}

// Follows positive_seconds(), but the value stays in minutes here; get_stability_window_s() does
// the conversion.
std::optional<std::string> positive_minutes(const std::string& text) {
    double minutes = 0.0;
    if (!NumberFormat::parse_double(text, minutes) || !std::isfinite(minutes))
        return "invalid number of minutes: '" + text + "'";
    if (minutes <= 0.0) return "must be more than 0 minutes: '" + text + "'";
    return std::nullopt;
}

// Shared by the validator, the rule against re-analysis and both reference getters, so that they
// agree on which texts are the stable form.
constexpr const char* kStablePrefix = "stable:";

// Compares only the first seven characters, so any text after the colon still counts as the stable
// form; "Stable:5" does not, as case matters.
bool stable_reference(const std::string& text) {
    return text.compare(0, std::string(kStablePrefix).size(), kStablePrefix) == 0;
}

// "stable:MINUTES": the reference sets itself once the baseline has been stable that long.
// The other forms (first, at:SECONDS, mean:FROM-TO) are read, and refused, with the other
// physics of the run.
std::optional<std::string> reference_choice(const std::string& text) {
    const std::string prefix = kStablePrefix;
    // Returning nothing means accepted: a misspelt form such as "frist" passes this check and is
    // left to the later reading of the reference.
    if (!stable_reference(text)) return std::nullopt;
    double minutes = 0.0;
    // For "stable:5" the part after the prefix is "5". Unlike the stability window, 0 minutes is
    // allowed here, so the comparison is with less than 0 only.
    if (!NumberFormat::parse_double(text.substr(prefix.size()), minutes) ||
        !std::isfinite(minutes) || minutes < 0.0)
        return "invalid reference: '" + text + "' (stable:MINUTES, 0 or more minutes)";
    return std::nullopt;
}

// "all", or harmonic numbers separated by commas; whether the crystal has them is known
// only once its calibration is read.
std::optional<std::string> harmonic_list(const std::string& text) {
    // Only the whole text counts as the word: "1,all" goes through the loop below and is refused
    // at its second item.
    if (text == "all") return std::nullopt;
    std::size_t at = 0;
    // Walks the items from comma to comma and leaves only through a return. With "1,3,5" the items
    // start at 0, 2 and 4, and after the third no comma is found, which ends the walk with
    // success.
    for (;;) {
        const std::size_t comma = text.find(',', at);
        // When there is no further comma, npos is passed on as the length, which makes substr()
        // take the rest of the text.
        const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
        // Whole numbers may carry blanks and a sign, so "1, 3" passes, and so does a number that
        // is no odd harmonic, such as 2.
        if (!ArgumentParser::parse_whole_number(item))
            return "invalid harmonic list: '" + text + "' (such as 1,3,5, or all)";
        if (comma == std::string::npos) return std::nullopt;
        // After a trailing comma this equals the length of the text, a start that substr() still
        // accepts.
        at = comma + 1;
    }
}

// "PORT", "HOST:PORT" or "unix:PATH"; whether the host is an address of this machine is
// known only when the port is opened.
std::optional<std::string> control_address(const std::string& text) {
    constexpr const char* unix_prefix = "unix:";
    // Tested before the search for a colon, since the prefix itself contains one and the rest is a
    // path, not a port. With position 0 rfind() looks only at the beginning of the text.
    if (text.rfind(unix_prefix, 0) == 0)
        return text.size() > std::string(unix_prefix).size()
                   ? std::nullopt
                   : std::optional<std::string>("expected unix:PATH, the socket's path");
    // The last colon separates the port, so a host that contains colons stays whole: "::1:5000"
    // gives port 5000 and host "::1".
    const std::size_t colon = text.rfind(':');
    const auto port = ArgumentParser::parse_whole_number(
        colon == std::string::npos ? text : text.substr(colon + 1));
    // Without a colon the whole text is the port. A colon at position 0, as in ":5000", means an
    // empty host and is refused even though the port is valid. Port 0 is accepted.
    if (!port || *port < 0 || *port > 65535 || colon == 0)
        return "expected a port (0 to 65535), HOST:PORT or unix:PATH: '" + text + "'";
    return std::nullopt;
}

// Tests for emptiness only, as "--data-dir=" would give; whether the path exists or can be written
// is not looked at during the parse.
std::optional<std::string> not_empty(const std::string& text) {
    if (text.empty()) return std::string("expected a directory");
    return std::nullopt;
}

}  // namespace

// --samples is the only option registered with a default text. For the others a value in the
// result means that the user gave the option, and combination_error() relies on that: with a
// default for --count, for instance, every start with windows would be refused as "only with
// --headless". Defaults named in the help are therefore applied by the getters or their callers.
Arguments::Arguments()
    : parser_("lunaro", "SOFTWARE\nA real time plotting and logging application") {
    parser_.add_flag("-i", "--info", kInfo, "Enable info messages");
    parser_.add_flag("-d", "--debug", kDebug, "Enable debug messages");
    parser_.add_flag("-v", "--verbose", kConsole, "Show log messages in console");
    // Checked here rather than at conversion so that a bad value ends the program before
    // any window or file exists; fewer than one sample cannot be plotted.
    parser_.add_value("-s", "--samples", kSamples, "Specify number of sample to show on plot",
                      std::to_string(Constants::argument_default_samples),
                      ArgumentParser::whole_number(1));
    // An empty first argument means that the option has no short form.
    parser_.add_flag("", "--simulate", kSimulate,
                     "Offer the simulated K-5 device in the port lists");
    parser_.add_flag("", "--headless", kHeadless,
                     "Run one acquisition without windows and without a display, then end");
    // The default stands only in the help; get_source() supplies it when the option is missing.
    parser_.add_value("", "--source", kSource, "Headless: measurement (default) or calibration",
                      std::nullopt, source_choice);
    parser_.add_value("", "--port", kPort,
                      "Headless: the port as the port list shows it (default: the replay, "
                      "else the simulated device, else the first port found)");
    parser_.add_value("", "--speed", kSpeed,
                      "Headless: the resonance frequency as the resonance list shows it "
                      "(measurement, default the fundamental) or the crystal type @5MHz_QCM "
                      "or @10MHz_QCM (calibration, required)");
    parser_.add_value("", "--overtones", kOvertones,
                      "Headless measurement: track these harmonics in one run, swept in turn "
                      "(such as 1,3,5, or all for every calibrated one; default: the one "
                      "resonance of --speed)",
                      std::nullopt, harmonic_list);
    // The range is checked with the crystal's harmonics, so that both refusals read alike.
    parser_.add_value("", "--average", kAverage,
                      "Headless measurement and re-analysis: sweeps in each mean and in each "
                      "resonance's warm-up, 1 to 50 (default 50; re-analysis: as recorded)",
                      std::nullopt, ArgumentParser::whole_number(INT_MIN));
    parser_.add_flag("", "--export", kExport, "Headless: export every sweep to a text file");
    parser_.add_value("", "--count", kCount,
                      "Headless measurement: end after this many stored samples (with several "
                      "--overtones: combined rows)",
                      std::nullopt, ArgumentParser::whole_number(1));
    // Fractions are allowed here, unlike in --count, as the value is read as a floating-point
    // number.
    parser_.add_value("", "--duration", kDuration, "Headless: end after this many seconds",
                      std::nullopt, positive_seconds);
    parser_.add_flag("", "--markers-stdin", kMarkersStdin,
                     "Headless measurement: add every line of standard input as an event "
                     "marker while the run goes (the end of the input does not end the run)");
    parser_.add_value("", "--stability-window", kStabilityWindow,
                      "Headless measurement and re-analysis: the minutes over which each "
                      "harmonic's baseline drift and noise are judged (default 10; "
                      "re-analysis: as recorded)",
                      std::nullopt, positive_minutes);
    parser_.add_flag("", "--drift-correction", kDriftCorrection,
                     "Headless measurement and re-analysis: take the baseline's drift lines, "
                     "as fitted at the reference (or over --drift-window), off the shifts");
    // The window is checked by the re-analysis, which refuses a bad one with status 1.
    parser_.add_value("", "--drift-window", kDriftWindow,
                      "Re-analysis with --drift-correction: fit the drift lines over the rows "
                      "from FROM to TO seconds of the run and take them off every row",
                      std::nullopt, not_empty);
    parser_.add_flag("", "--temperature-compensation", kTemperatureCompensation,
                     "Headless measurement and re-analysis: take the temperature out of the "
                     "combined log's rows with the crystal's temperature calibration (and, "
                     "under water, water's own temperature term)");
    parser_.add_value("", "--temperature-calibration", kTemperatureCalibration,
                      "Fit the bare crystal's temperature calibration to the rows of this "
                      "combined overtone log (or the one in this directory or its "
                      "logged_data/), which must span at least 1 K, and store it beside the "
                      "crystal's calibration",
                      std::nullopt, not_empty);
    parser_.add_flag("", "--stability-status", kStabilityStatus,
                     "Headless measurement: print each harmonic's baseline stability once a "
                     "minute");
    parser_.add_value("", "--record-raw", kRecordRaw,
                      "Save every command sent to the device and every reply received in "
                      "this new directory",
                      std::nullopt, not_empty);
    parser_.add_value("", "--replay", kReplay,
                      "Offer a port that answers from the recording in this directory",
                      std::nullopt, not_empty);
    // A minimum of 0 lets the simulated device be asked for no time at all per point.
    parser_.add_value("", "--sim-point-us", kSimPointUs,
                      "Microseconds the simulated device takes per sweep point (default 400)",
                      std::nullopt, ArgumentParser::whole_number(0));
    parser_.add_flag("", "--no-system-ports", kNoSystemPorts,
                     "Leave the system's serial ports out of the port lists (only the "
                     "simulated device and the replay are offered)");
    parser_.add_value("", "--data-dir", kDataDir,
                      "Write logged_data/ and Lunaro/ in this directory, created when missing "
                      "(default: the working directory)",
                      std::nullopt, not_empty);
    parser_.add_flag("", "--desktop", kDesktop,
                     "Started from the desktop menu: write in the per-user data directory, "
                     "the documents directory's \"Lunaro K-5\"");
    parser_.add_flag("", "--reset-settings", kResetSettings,
                     "Forget the remembered choices and window places, start with the defaults");
    parser_.add_value("", "--export-format", kExportFormat,
                      "Headless measurement and re-analysis: at the end, also write the "
                      "combined log as a table that RheoQCM and spreadsheets read: csv or xlsx",
                      std::nullopt, [](const std::string& text) -> std::optional<std::string> {
                          // The words are compared exactly, so get_export_format() can return
                          // nothing but these two or no value.
                          if (text == "csv" || text == "xlsx") return std::nullopt;
                          return "invalid choice: '" + text + "' (choose from 'csv', 'xlsx')";
                      });
    parser_.add_value("", "--save-plots", kSavePlots,
                      "Headless measurement and re-analysis: at the end, save the run's plots "
                      "with its markers in this directory as PNG, SVG and PDF",
                      std::nullopt, not_empty);
    parser_.add_value("", "--plot-dpi", kPlotDpi,
                      "The resolution of the PNG figures of --save-plots, 72 to 1200 (default "
                      "150)",
                      std::nullopt, [](const std::string& text) -> std::optional<std::string> {
                          const auto v = ArgumentParser::parse_whole_number(text);
                          // v is tested before it is dereferenced. Both ends count: 72 and 1200
                          // pass, 71 and 1201 do not.
                          if (v && *v >= 72 && *v <= 1200) return std::nullopt;
                          return "must be a whole number from 72 to 1200: '" + text + "'";
                      });
    parser_.add_value("", "--control", kControl,
                      "Take commands on this port of the loopback address (HOST:PORT for another "
                      "address, unix:PATH for a Unix-domain socket); without windows, runs "
                      "start and stop by its commands",
                      std::nullopt, control_address);
    parser_.add_flag("", "--control-token", kControlToken,
                     "The control port's clients must first send the token written to "
                     "control-token in the data directory");
    parser_.add_value("", "--reanalyse", kReanalyse,
                      "Re-analyse the measurement recorded (--record-raw) in this directory, "
                      "without device or windows, and write its measurement log",
                      std::nullopt, not_empty);
    // One option with two meanings: a directory for a re-analysis, a file for a film solution.
    // combination_error() makes sure that one of the two runs was asked for.
    parser_.add_value("", "--out", kOut,
                      "Re-analysis: write logged_data/ in this directory (default: the data "
                      "directory); film solution: the solutions file to write (never "
                      "overwritten)",
                      std::nullopt, not_empty);
    parser_.add_value("", "--filter-window", kFilterWindow,
                      "Re-analysis: the Savitzky-Golay window of every resonance (odd, 5 to 501)",
                      std::nullopt, filter_window);
    parser_.add_value("", "--spline-factor", kSplineFactor,
                      "Re-analysis: the smoothing factor of every resonance's spline (above 0)",
                      std::nullopt, spline_factor);
    parser_.add_value("", "--solve-film", kSolveFilm,
                      "Solve the table of shifts in this CSV file (a time column, then "
                      "delf<n>_hz and delg<n>_hz per harmonic) for the viscoelastic film of "
                      "every row, and write the solutions to --out",
                      std::nullopt, not_empty);
    // From here to --film-model the options have no validator. Their text is stored as typed and
    // their getters return it unconverted, so the ranges named in the help are not enforced by the
    // parse.
    parser_.add_value("", "--solution", kSolution,
                      "Film solution: the harmonics fitted, a.b_c for Δf at a and b and ΔΓ at c "
                      "(default 3.5_3)");
    parser_.add_value("", "--f1", kFundamental,
                      "Film solution: the crystal's fundamental, Hz (default 5e6)");
    parser_.add_value("", "--zq", kQuartzImpedance,
                      "Film solution: the quartz acoustic impedance Z_q, kg m⁻² s⁻¹, 8.0e6 to "
                      "9.5e6 (default 8.83383e6)");
    parser_.add_value("", "--model", kModel,
                      "Film solution: sla (power-law modulus, the default) or voigt");
    parser_.add_value("", "--film-density", kFilmDensity,
                      "Film solution: the film's density for its thickness and moduli, g/cm³, "
                      "0.001 to 30 (default 1)");
    parser_.add_value("", "--liquid", kLiquid,
                      "Film solution and headless: the liquid over the film, water (20 °C), "
                      "none (the default) or DENSITY,VISCOSITY in kg/m³ and mPa·s");
    parser_.add_value("", "--electrode-area", kElectrodeArea,
                      "Headless: the electrode area for the total mass, cm², 0.001 to 100 "
                      "(default: none)");
    parser_.add_value("", "--film-model", kFilmModel,
                      "Headless and re-analysis: the film of the combined rows, sauerbrey (the "
                      "default), sla (viscoelastic, power-law modulus) or voigt");
    // The validator judges only the stable:MINUTES form; whether that form suits the kind of run
    // is decided in combination_error().
    parser_.add_value("", "--reference", kReference,
                      "Headless and re-analysis: the combined log's reference, first (row), "
                      "at:SECONDS (the row at that time) or mean:FROM-TO (of the rows in that "
                      "interval); headless measurement also stable:MINUTES (set by itself once "
                      "every harmonic's baseline has been stable that many minutes)",
                      std::nullopt, reference_choice);
}

// Returns nothing on success and otherwise how the program should end, without ending it, so that
// the caller decides what to print and when to exit.
std::optional<ParseExit> Arguments::create_from(const std::vector<std::string>& args) {
    auto outcome = parser_.parse(args);
    // Covers help as well as errors of single options, and goes before the combination test
    // because there is no result to test in that case.
    if (outcome.exit) return outcome.exit;
    // A forbidden combination is reported like the parser's own usage errors: status 2, the usage,
    // then the "lunaro: error:" line. The text from combination_error() carries neither prefix nor
    // line end, so both are added here.
    if (const auto problem = combination_error(*outcome.result))
        return ParseExit{2, "", parser_.format_usage() + "lunaro: error: " + *problem + "\n"};
    // Stored only after both tests, so a refused command line leaves result_ as it was.
    result_ = std::move(outcome.result);
    return std::nullopt;
}

// Gives the first rule that is broken, or nothing. Since the first match wins, the order of the
// blocks decides which message the user sees, and later blocks may count on what earlier ones have
// ruled out. It works on its parameter because result_ is not yet set when it runs.
std::optional<std::string> Arguments::combination_error(const ParseResult& result) const {
    const bool reanalysis = result.value(kReanalyse).has_value();
    const bool solve_film = result.value(kSolveFilm).has_value();
    if (solve_film) {
        for (const Named& named : not_with_solve_film)
            if (result.value(named.dest))
                return "argument " + std::string(named.option) + ": not with --solve-film";
        // The message puts "--" before the flag's key, so the keys of the first three must equal
        // their option names. "markers_stdin" does not, hence the exception. The comparison is one
        // of pointers, which works because the list is built from the same constants.
        for (const char* flag : {kHeadless, kSimulate, kExport, kMarkersStdin})
            if (result.flag(flag))
                return "argument --" + std::string(flag == kMarkersStdin ? "markers-stdin" : flag) +
                       ": not with --solve-film";
        // A film solution has no default place for its output, whereas a re-analysis can do
        // without --out.
        if (!result.value(kOut)) return "argument --solve-film: needs --out SOLUTIONS.csv";
    } else if (result.value(kOut) && !reanalysis) {
        // Reached only without --solve-film, so --out is left with a re-analysis as its one other
        // use.
        return "argument --out: only with --reanalyse or --solve-film";
    }
    // Narrower than the flag: when --headless is given together with --reanalyse, the physics
    // options are judged as for a re-analysis, and --zq is refused.
    const bool headless = result.flag(kHeadless) && !reanalysis && !solve_film;
    for (const Scoped& o : physics_options) {
        if (!result.value(o.dest)) continue;
        // One matching column is enough to accept the option and go on to the next row.
        if ((solve_film && o.solve_film) || (headless && o.headless) ||
            (reanalysis && !solve_film && o.reanalysis))
            continue;
        // Collects the runs that take the option from its row, so the message cannot drift from
        // the table. For --film-model the first column is false and the text becomes "--headless
        // or --reanalyse".
        std::string runs;
        for (const auto& [takes, name] :
             {std::pair{o.solve_film, "--solve-film"}, std::pair{o.headless, "--headless"},
              std::pair{o.reanalysis, "--reanalyse"}})
            if (takes) runs += std::string(runs.empty() ? "" : " or ") + name;
        return "argument " + std::string(o.option) + ": only with " + runs;
    }
    // --solve-film cannot be present in this branch: its own table has already refused
    // --reanalyse.
    if (reanalysis) {
        for (const Named& named : not_with_reanalysis)
            if (result.value(named.dest))
                return "argument " + std::string(named.option) + ": not with --reanalyse";
        if (result.flag(kSimulate)) return "argument --simulate: not with --reanalyse";
        if (result.flag(kStabilityStatus))
            return "argument --stability-status: not with --reanalyse";
        // The validator accepts stable:MINUTES whatever the run, so a re-analysis has to refuse it
        // here; the forms without that prefix pass.
        if (const auto reference = result.value(kReference);
            reference && stable_reference(*reference))
            return "argument --reference: stable:MINUTES not with --reanalyse";
        // The window only says where the drift lines are fitted, so it means nothing unless the
        // correction is asked for.
        if (result.value(kDriftWindow) && !result.flag(kDriftCorrection))
            return "argument --drift-window: only with --drift-correction";
    } else {
        for (const Named& named : reanalysis_only)
            if (result.value(named.dest))
                return "argument " + std::string(named.option) + ": only with --reanalyse";
    }
    // Holds for a run with windows, but also for a film solution or a temperature calibration. It
    // tests the flag itself; with --reanalyse the block is skipped, which is how --average and
    // --stability-window get through there.
    if (!result.flag(kHeadless) && !reanalysis) {
        for (const Named& named : headless_only)
            if (result.value(named.dest))
                return "argument " + std::string(named.option) + ": only with --headless";
        if (result.flag(kExport)) return "argument --export: only with --headless";
        if (result.flag(kMarkersStdin)) return "argument --markers-stdin: only with --headless";
        if (result.flag(kStabilityStatus))
            return "argument --stability-status: only with --headless";
        // These last two flags name both runs in their messages because either one makes the
        // option valid.
        if (result.flag(kDriftCorrection))
            return "argument --drift-correction: only with --headless or --reanalyse";
        if (result.flag(kTemperatureCompensation))
            return "argument --temperature-compensation: only with --headless or --reanalyse";
    }
    // Fitting the temperature calibration is a job of its own, so it cannot be joined with any of
    // the other three runs without windows.
    if (result.value(kTemperatureCalibration) &&
        (result.flag(kHeadless) || reanalysis || result.value(kSolveFilm)))
        return "argument --temperature-calibration: not with --headless, --reanalyse or "
               "--solve-film";
    // A missing --source compares unequal, so the default measurement skips this block. When it is
    // entered, --headless is certain to be set, as the blocks above refuse --source in every other
    // case.
    if (result.value(kSource) == std::optional<std::string>(kCalibration)) {
        // A calibration ends by itself and stores no samples or sweeps.
        if (result.value(kCount)) return "argument --count: not with --source calibration";
        if (result.flag(kExport)) return "argument --export: not with --source calibration";
        if (result.value(kOvertones)) return "argument --overtones: not with --source calibration";
        if (result.value(kAverage)) return "argument --average: not with --source calibration";
        // A calibration has no event markers.
        if (result.flag(kMarkersStdin))
            return "argument --markers-stdin: not with --source calibration";
        if (result.value(kStabilityWindow))
            return "argument --stability-window: not with --source calibration";
        if (result.flag(kStabilityStatus))
            return "argument --stability-status: not with --source calibration";
        if (result.value(kReference)) return "argument --reference: not with --source calibration";
        if (result.flag(kDriftCorrection))
            return "argument --drift-correction: not with --source calibration";
        if (result.flag(kTemperatureCompensation))
            return "argument --temperature-compensation: not with --source calibration";
    }
    // Two steps: first the kind of run must be one that writes a combined log, then its source
    // must not be a calibration. --save-plots below follows the same pattern.
    if (result.value(kExportFormat) && !result.flag(kHeadless) && !reanalysis)
        return "argument --export-format: only with --headless or --reanalyse";
    if (result.value(kExportFormat) &&
        result.value(kSource) == std::optional<std::string>(kCalibration))
        return "argument --export-format: not with --source calibration";
    if (result.value(kSavePlots) && !result.flag(kHeadless) && !reanalysis)
        return "argument --save-plots: only with --headless or --reanalyse";
    if (result.value(kSavePlots) &&
        result.value(kSource) == std::optional<std::string>(kCalibration))
        return "argument --save-plots: not with --source calibration";
    // Needs --save-plots itself, which has passed its own tests by now, so the kind of run need
    // not be tested again.
    if (result.value(kPlotDpi) && !result.value(kSavePlots))
        return "argument --plot-dpi: only with --save-plots";
    // The port's mark takes the markers; each run it starts would read standard input anew.
    if (result.value(kControl) && result.flag(kMarkersStdin))
        return "argument --markers-stdin: not with --control";
    // The token belongs to the control port and would protect nothing without one, so it is
    // refused rather than ignored.
    if (result.flag(kControlToken) && !result.value(kControl))
        return "argument --control-token: only with --control";
    if (result.value(kControl) && reanalysis) return "argument --control: not with --reanalyse";
    // The port's start and overtones are a measurement's.
    if (result.value(kControl) && result.value(kSource) == std::optional<std::string>(kCalibration))
        return "argument --control: not with --source calibration";
    // Both options choose what to measure, --speed one resonance and --overtones a list, so giving
    // both would leave the choice open.
    if (result.value(kOvertones) && result.value(kSpeed))
        return "argument --overtones: not with --speed";
    // The time per point is the simulated device's, so it is refused when that device is not
    // offered.
    if (result.value(kSimPointUs) && !result.flag(kSimulate))
        return "argument --sim-point-us: only with --simulate";
    // Each of the two settles where the program writes, and neither takes precedence over the
    // other.
    if (result.value(kDataDir) && result.flag(kDesktop))
        return "argument --data-dir: not with --desktop";
    return std::nullopt;
}

void Arguments::create(int argc, char** argv) {
    // Leaves out the program's name. With argc 3 the vector holds two arguments; with argc 0 it is
    // empty, and the test keeps the range from starting beyond its end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto exit = create_from(args)) {
        std::cout << exit->out << std::flush;
        std::cerr << exit->err << std::flush;
        // Does not return, so code that runs after create() can count on result_ being set.
        std::exit(exit->status);
    }
}

// Has to be called after create(); without a parse it only logs a warning and leaves the logging
// as it is.
void Arguments::set_user_log_level() {
    if (result_)
        _parse_log_level();
    else
        Logger::w(Console::TAG, "Parser was not created!");
}

// info wins over debug: -d alone gives DEBUG, while -i, -i with -d, and neither of them give INFO.
// Static and free of result_, so the rule can be used without a parse.
LoggerLevel Arguments::threshold(bool info, bool debug) {
    if (info) return LoggerLevel::INFO;
    return debug ? LoggerLevel::DEBUG : LoggerLevel::INFO;
}

LoggerLevel Arguments::log_level() const {
    return threshold(flag_of(kInfo), flag_of(kDebug));
}

// The Logger is a local made for what its constructor sets up; the object itself is gone when the
// method returns. Its third argument is false as soon as either a re-analysis or a film solution
// was asked for.
void Arguments::_parse_log_level() {
    // A re-analysis writes nothing outside its output directory, a film solution nothing
    // but its solutions file, the program's log included: their lines are on the console.
    Logger logger(log_level(), get_user_console_log(), !get_reanalyse() && !get_solve_film());
}

// Gives nothing both before a parse and when the option is absent, so a getter built on it cannot
// tell the two apart.
std::optional<std::string> Arguments::value_of(const char* key) const {
    return result_ ? result_->value(key) : std::nullopt;
}

// Tests result_ first, so a flag reads as false before a parse instead of dereferencing an empty
// optional.
bool Arguments::flag_of(const char* key) const {
    return result_ && result_->flag(key);
}

int Arguments::get_user_samples() const {
    const auto text = value_of(kSamples);
    const auto v = text ? ArgumentParser::parse_whole_number(*text) : std::nullopt;
    // After a parse the text is always there, as the constructor registers this same constant as
    // the default; the fallback serves calls made before one.
    return v.value_or(Constants::argument_default_samples);
}

bool Arguments::get_user_console_log() const {
    // Unlike the other flags this one falls back to a constant, not to false, when nothing has
    // been parsed yet.
    return result_ ? result_->flag(kConsole) : Constants::log_default_console_log;
}

bool Arguments::get_simulate() const {
    return flag_of(kSimulate);
}

bool Arguments::get_headless() const {
    return flag_of(kHeadless);
}

SourceType Arguments::get_source() const {
    const auto text = value_of(kSource);
    // An absent option is an empty optional, which never equals the word, so anything but an
    // explicit "calibration" means a measurement.
    return text == std::optional<std::string>(kCalibration) ? SourceType::calibration
                                                            : SourceType::serial;
}

std::optional<std::string> Arguments::get_port() const {
    return value_of(kPort);
}

std::optional<std::string> Arguments::get_speed() const {
    return value_of(kSpeed);
}

bool Arguments::get_export() const {
    return flag_of(kExport);
}

// No value means that no count was asked for. A given one is at least 1, as the validator has seen
// to that.
std::optional<int> Arguments::get_count() const {
    const auto text = value_of(kCount);
    return text ? ArgumentParser::parse_whole_number(*text) : std::nullopt;
}

// The text as typed, "all" or a list. Only its form has been checked, so the caller still has to
// match the harmonics with the crystal.
std::optional<std::string> Arguments::get_overtones() const {
    return value_of(kOvertones);
}

// Any whole number can come back, even a negative one: the parse sets no lower bound, so the
// caller must check the range of 1 to 50.
std::optional<int> Arguments::get_average() const {
    const auto text = value_of(kAverage);
    return text ? ArgumentParser::parse_whole_number(*text) : std::nullopt;
}

std::optional<double> Arguments::get_duration() const {
    const auto text = value_of(kDuration);
    double seconds = 0.0;
    // parse_double() writes through its second argument and reports success separately; the number
    // is used only when both the text and the conversion are there.
    if (!text || !NumberFormat::parse_double(*text, seconds)) return std::nullopt;
    return seconds;
}

std::optional<double> Arguments::get_stability_window_s() const {
    const auto text = value_of(kStabilityWindow);
    double minutes = 0.0;
    if (!text || !NumberFormat::parse_double(*text, minutes)) return std::nullopt;
    // The option is in minutes and the result in seconds: "10" gives 600. No value means that the
    // option was not given, and the default is left to the caller.
    return minutes * 60.0;
}

// The counterpart of get_reference(): a given --reference is answered by one of the two and never
// by both. "stable:2.5" gives 150 seconds here, while "first" gives nothing.
std::optional<double> Arguments::get_stable_reference_s() const {
    const auto text = value_of(kReference);
    double minutes = 0.0;
    if (!text || !stable_reference(*text) ||
        !NumberFormat::parse_double(text->substr(std::string(kStablePrefix).size()), minutes))
        return std::nullopt;
    return minutes * 60.0;
}

bool Arguments::get_drift_correction() const {
    return flag_of(kDriftCorrection);
}

// Returned as typed, since the parse only makes sure that it is not empty; the caller has to split
// and check FROM-TO.
std::optional<std::string> Arguments::get_drift_window() const {
    return value_of(kDriftWindow);
}

bool Arguments::get_temperature_compensation() const {
    return flag_of(kTemperatureCompensation);
}

std::optional<std::string> Arguments::get_temperature_calibration() const {
    return value_of(kTemperatureCalibration);
}

bool Arguments::get_stability_status() const {
    return flag_of(kStabilityStatus);
}

bool Arguments::get_markers_stdin() const {
    return flag_of(kMarkersStdin);
}

std::optional<std::string> Arguments::get_record_raw() const {
    return value_of(kRecordRaw);
}

std::optional<std::string> Arguments::get_replay() const {
    return value_of(kReplay);
}

bool Arguments::get_system_ports() const {
    // The option is worded as a negative and the getter as a positive, hence the inversion. The
    // system's ports are offered unless the flag is given, also before a parse.
    return !(flag_of(kNoSystemPorts));
}

// Zero is a valid answer and differs from no value, which means that the option was not given;
// test for a value, not for a number above 0.
std::optional<int> Arguments::get_sim_point_us() const {
    const auto text = value_of(kSimPointUs);
    return text ? ArgumentParser::parse_whole_number(*text) : std::nullopt;
}

// Never set together with get_desktop(), as combination_error() refuses the pair.
std::optional<std::string> Arguments::get_data_dir() const {
    return value_of(kDataDir);
}

bool Arguments::get_desktop() const {
    return flag_of(kDesktop);
}

bool Arguments::get_reset_settings() const {
    return flag_of(kResetSettings);
}

// A value here also selects the kind of run and, through _parse_log_level(), changes where the log
// lines go.
std::optional<std::string> Arguments::get_reanalyse() const {
    return value_of(kReanalyse);
}

// Check get_reanalyse() or get_solve_film() before using it, as only they tell whether this is a
// directory or a file.
std::optional<std::string> Arguments::get_out() const {
    return value_of(kOut);
}

// A returned window is already odd and within its limits, so it can be used without another check.
std::optional<int> Arguments::get_filter_window() const {
    const auto text = value_of(kFilterWindow);
    return text ? ArgumentParser::parse_whole_number(*text) : std::nullopt;
}

// A returned factor is finite and above 0; no value means that the option was not given.
std::optional<double> Arguments::get_spline_factor() const {
    const auto text = value_of(kSplineFactor);
    double v = 0.0;
    if (!text || !NumberFormat::parse_double(*text, v)) return std::nullopt;
    return v;
}

// Only the form has been checked. The text may be a bare port, a host with a port or a unix: path,
// and the caller has to tell them apart again.
std::optional<std::string> Arguments::get_control() const {
    return value_of(kControl);
}

bool Arguments::get_control_token() const {
    return flag_of(kControlToken);
}

std::optional<std::string> Arguments::get_solve_film() const {
    return value_of(kSolveFilm);
}

std::optional<std::string> Arguments::get_solution() const {
    return value_of(kSolution);
}

// Text rather than a number, like the film getters that follow: no validator has seen it, so the
// caller must convert it and be ready for nonsense.
std::optional<std::string> Arguments::get_f1() const {
    return value_of(kFundamental);
}

std::optional<std::string> Arguments::get_zq() const {
    return value_of(kQuartzImpedance);
}

std::optional<std::string> Arguments::get_model() const {
    return value_of(kModel);
}

std::optional<std::string> Arguments::get_film_density() const {
    return value_of(kFilmDensity);
}

// May be a word or a pair of numbers, one reason why it is handed on as text.
std::optional<std::string> Arguments::get_liquid() const {
    return value_of(kLiquid);
}

std::optional<std::string> Arguments::get_electrode_area() const {
    return value_of(kElectrodeArea);
}

std::optional<std::string> Arguments::get_film_model() const {
    return value_of(kFilmModel);
}

// Returns the forms that name rows or times. For the stable form it answers as if no reference had
// been given, so a caller that wants to know whether the option was used has to ask both getters.
std::optional<std::string> Arguments::get_reference() const {
    const auto text = value_of(kReference);
    // stable:MINUTES is the stability's own (get_stable_reference_s).
    if (text && stable_reference(*text)) return std::nullopt;
    return text;
}

std::optional<std::string> Arguments::get_export_format() const {
    return value_of(kExportFormat);
}

std::optional<std::string> Arguments::get_save_plots() const {
    return value_of(kSavePlots);
}

int Arguments::get_plot_dpi() const {
    const auto text = value_of(kPlotDpi);
    const auto v = text ? ArgumentParser::parse_whole_number(*text) : std::nullopt;
    // The default appears a second time in the help text of --plot-dpi, and both must change
    // together.
    return v.value_or(150);
}
