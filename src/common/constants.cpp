/*
 * Builds the values that depend on the running system or the start time, each in a function-local
 * static that is filled on first call and returned by reference from then on. The path functions
 * call slash() and csv_filename() themselves, so they do not depend on the order in load(), which
 * touches every value once.
 */
#include "common/constants.h"

#include "common/architecture.h"
#include "common/localClock.h"
#include "common/monthNames.h"

#include <cstdio>

std::string Constants::format_start_stamp(const std::tm& t) {
    const auto& months = kMonthAbbreviations;
    char buf[64];
    // A month outside 0..11 falls back to index 0 so that the table is not read out of bounds; the
    // other fields are printed unchecked. Year 124, month 2, day 5 at 09:07:03 gives
    // "2024-Mar-05_09-07-03".
    const int mon = (t.tm_mon >= 0 && t.tm_mon < 12) ? t.tm_mon : 0;
    std::snprintf(buf, sizeof buf, "%04d-%s-%02d_%02d-%02d-%02d", t.tm_year + 1900, months[mon],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

void Constants::load() {
    slash();
    // This first call reads the clock and so fixes the stamp for the whole run.
    csv_filename();
    csv_sweeps_export_path();
    csv_calibration_path();
    csv_calibration_path10();
    cvs_peakfrequencies_path();
    calibration_readFREQ();
}

const std::string& Constants::slash() {
    static const std::string s(1, Architecture::separator_for(Architecture::get_os()));
    return s;
}

const std::string& Constants::csv_filename() {
    static const std::string s = format_start_stamp(LocalClock::now().tm);
    return s;
}

const std::string& Constants::csv_sweeps_export_path() {
    static const std::string s = std::string(csv_export_path) + slash() + csv_filename();
    return s;
}

const std::string& Constants::csv_calibration_path() {
    static const std::string s = std::string(csv_calibration_export_path) + slash() +
                                 csv_calibration_filename + "." + txt_extension;
    return s;
}

const std::string& Constants::csv_calibration_path10() {
    static const std::string s = std::string(csv_calibration_export_path) + slash() +
                                 csv_calibration_filename10 + "." + txt_extension;
    return s;
}

const std::string& Constants::cvs_peakfrequencies_path() {
    static const std::string s = std::string(csv_calibration_export_path) + slash() +
                                 csv_peakfrequencies_filename + "." + txt_extension;
    return s;
}

const std::vector<double>& Constants::calibration_readFREQ() {
    static const std::vector<double> grid = [] {
        std::vector<double> g(calibration_default_samples);
        // Each point is computed from its index, so rounding does not add up along the grid: with
        // a step of 1000, index 50000 gives 51000000, the stop frequency.
        for (int i = 0; i < calibration_default_samples; ++i)
            g[i] = double(i) * calibration_fStep + double(calibration_frequency_start);
        return g;
    }();
    return grid;
}
