#pragma once
#include "common/localClock.h"

#include <stdexcept>
#include <string>

enum class LoggerLevel { CRITICAL = 50, ERROR = 40, WARNING = 30, INFO = 20, DEBUG = 10 };

// The log could not be set up (directory not creatable, file not openable); the message
// names the path and the reason.
class LoggerSetupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Facade over the one process-wide log. The constructor configures it (threshold, the
// appending file logged_data/Real-Time Lunaro GUI.log, optional echo on standard output)
// and prints the banner; everything else is static so any module can log without
// holding a reference. Until a Logger has been constructed, records go nowhere.
// Thread-safe, although only the user-interface thread logs.
class Logger {
  public:
    // Throws LoggerSetupError (nothing configured then) when the log directory cannot be
    // created or the file cannot be opened. Without `to_file` nothing is created or
    // written on disk: the records go to the console echo only (a re-analysis writes
    // nothing outside its output directory).
    explicit Logger(LoggerLevel level, bool enable_console = true, bool to_file = true);

    static void d(const std::string& tag, const std::string& msg);
    static void i(const std::string& tag, const std::string& msg);
    static void w(const std::string& tag, const std::string& msg);
    static void e(const std::string& tag, const std::string& msg);

    // Flushes and closes every output; later records go nowhere until the next Logger.
    static void close();
    // True while a Logger's configuration is in force (with or without its file).
    static bool is_configured();

    // The user-facing report in its one fixed form: a console line with the text and a
    // record of the same text with the empty tag ("Clicked START").
    static void report_info(const std::string& text);
    static void report_warning(const std::string& text);

    // "logged_data/Real-Time Lunaro GUI.log": joined with "/" on every system.
    static std::string log_file_path();
    static const char* level_name(LoggerLevel level);
    // "YYYY-MM-DD HH:MM:SS,mmm"
    static std::string format_asctime(const LocalTime& when);

    static void _show_user_info();
};
