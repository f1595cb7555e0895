#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Acquisition sources; the value is the index in the control window's source list.
enum class SourceType { serial = 0, calibration = 1, SocketClient = 2 };

// The lowest runtime version the program accepts (only major and minor are tested).
struct MinimalVersion {
    static constexpr int major = 3;
    static constexpr int minor = 2;
    static constexpr int release = 0;
};

// Every fixed value of the program. Literals are compile-time constants; the few values
// derived at load time (path separator, start stamp, the paths built from them and the
// calibration grid) are computed once, on first use, and never change afterwards.
// `load()` is called first thing in main so that the start stamp is the start time.
class Constants {
  public:
    static void load();

    // Application
    static constexpr const char* app_title = "Real-Time Lunaro GUI";
    static constexpr const char* app_version = "2.1";
    static constexpr std::array<const char*, 2> app_sources = {"Measurement Lunaro K-5 Device",
                                                               "Calibration Lunaro K-5 Device"};
    static constexpr const char* app_encoding = "utf-8";

    // Maker's web site (settings; a reserved example domain stands for the real one).
    static constexpr const char* web_site = "https://www.example.com";
    static constexpr const char* web_domain = "www.example.com";
    static constexpr const char* web_email = "info@example.com";
    static constexpr const char* web_update_path = "/shared/news.html";
    static constexpr const char* web_userguide_path = "/shared/k-5/Lunaro_K-5-userguide-v2.0.pdf";
    static constexpr const char* web_software_path = "/lunaro-k-5-software";
    // "{}" stands for the version text.
    static constexpr const char* web_download =
        "https://www.example.com/shared/k-5/Lunaro_K-5_software_v{}.zip";

    // Plotting
    static constexpr int plot_update_ms = 200;
    static constexpr std::array<const char*, 8> plot_colors = {
        "#ff0000", "#0072bd", "#00ffff", "#edb120", "#7e2f8e", "#77ac30", "#4dbeee", "#a2142f"};

    // Measurement sweep
    static constexpr int argument_default_samples = 501;
    static constexpr int SG_order = 3;

    // Overtone tables, 5 MHz crystal: left offset, right offset, SG window, spline factor.
    static constexpr double L5_fundamental = 5500, R5_fundamental = 2500;
    static constexpr int SG_window_size5_fundamental = 9;
    static constexpr double Spline_factor5_fundamental = 0.05;
    static constexpr double L5_3th_overtone = 7500, R5_3th_overtone = 2500;
    static constexpr int SG_window_size5_3th_overtone = 11;
    static constexpr double Spline_factor5_3th_overtone = 0.01;
    static constexpr double L5_5th_overtone = 10000, R5_5th_overtone = 2500;
    static constexpr int SG_window_size5_5th_overtone = 11;
    static constexpr double Spline_factor5_5th_overtone = 0.01;
    static constexpr double L5_7th_overtone = 50000, R5_7th_overtone = 2500;
    static constexpr int SG_window_size5_7th_overtone = 33;
    static constexpr double Spline_factor5_7th_overtone = 0.01;
    static constexpr double L5_9th_overtone = 5000000, R5_9th_overtone = 100000;
    static constexpr int SG_window_size5_9th_overtone = 5;
    static constexpr double Spline_factor5_9th_overtone = 0.5;
    // 10 MHz crystal
    static constexpr double L10_fundamental = 7500, R10_fundamental = 2500;
    static constexpr int SG_window_size10_fundamental = 11;
    static constexpr double Spline_factor10_fundamental = 0.01;
    static constexpr double L10_3th_overtone = 13500, R10_3th_overtone = 2500;
    static constexpr int SG_window_size10_3th_overtone = 11;
    static constexpr double Spline_factor10_3th_overtone = 0.01;
    static constexpr double L10_5th_overtone = 23000, R10_5th_overtone = 3000;
    static constexpr int SG_window_size10_5th_overtone = 19;
    static constexpr double Spline_factor10_5th_overtone = 0.01;

    // History and averaging
    static constexpr int ring_buffer_samples = 16363;
    static constexpr int environment = 50;
    static constexpr int SG_window_environment = 3;
    static constexpr int SG_order_environment = 1;

    // Serial link (no read time-out, no default resonance)
    static constexpr int serial_default_speed = 115200;

    // Logging
    static constexpr const char* log_export_path = "logged_data";
    static constexpr const char* log_filename = "Real-Time Lunaro GUI.log";
    static constexpr int log_max_bytes = 5120;
    static constexpr bool log_default_console_log = false;

    // Files and paths
    static constexpr const char* csv_default_prefix = "%Y-%b-%d_%H-%M-%S";
    static constexpr const char* csv_extension = "csv";
    static constexpr const char* txt_extension = "txt";
    static constexpr const char* csv_export_path = "logged_data";
    static constexpr const char* csv_sweeps_filename = "sweep";
    static constexpr const char* csv_calibration_export_path = "Lunaro";
    static constexpr const char* csv_calibration_filename = "Calibration_5MHz";
    static constexpr const char* csv_calibration_filename10 = "Calibration_10MHz";
    static constexpr const char* csv_peakfrequencies_filename = "PeakFrequencies";

    static const std::string& slash();
    static const std::string& csv_filename();  // the start stamp
    static const std::string& csv_sweeps_export_path();
    static const std::string& csv_calibration_path();
    static const std::string& csv_calibration_path10();
    static const std::string& cvs_peakfrequencies_path();

    // Calibration
    static constexpr std::int64_t calibration_frequency_start = 1000000;
    static constexpr std::int64_t calibration_frequency_stop = 51000000;
    static constexpr int calibration_default_samples = 50001;
    static constexpr double calibration_fStep =
        double(calibration_frequency_stop - calibration_frequency_start) /
        double(calibration_default_samples - 1);
    static const std::vector<double>& calibration_readFREQ();
    static constexpr std::int64_t calib_fStep = 1000;
    static constexpr std::int64_t calib_fRange = 5000000;
    static constexpr int calib_samples = 5001;
    static constexpr int calib_sections = 10;
    static constexpr int dist5 = 8000;
    static constexpr int dist10 = 10000;

    // Formats a local time as the start stamp "%Y-%b-%d_%H-%M-%S" with English month
    // abbreviations whatever the user's locale.
    static std::string format_start_stamp(const std::tm& local);
};
