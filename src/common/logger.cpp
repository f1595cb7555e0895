/*
 * Writes stamped records to one process-wide log: a file, a console echo, or both. The constructor
 * installs the file, threshold and echo flag in a shared state, and the level methods pass through
 * write_record, which filters, formats and outputs under that state's mutex. Constructing a second
 * Logger replaces the first one's settings; destroying a Logger changes nothing, so close() is
 * what ends logging.
 */
#include "common/logger.h"

#include "common/architecture.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/fileManager.h"
#include "common/localClock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace {

struct LogState {
    std::mutex mutex;
    // Owned here: closed by close() or by the next Logger. Null also while a Logger without a file
    // is in force.
    std::FILE* file = nullptr;
    bool configured = false;  // by a Logger, with or without the file
    int threshold = int(LoggerLevel::INFO);
    bool echo = false;
    bool reported_write_failure = false;
};

// Built on the first call, so code that logs during static initialisation still finds a
// constructed mutex.
LogState& state() {
    static LogState s;
    return s;
}

// The lock is held from the threshold test to the echo, so records of two threads cannot mix and
// close() cannot take the file away halfway. The mutex is not recursive: nothing called in here
// may log.
void write_record(LoggerLevel level, const std::string& tag, const std::string& msg) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A record at the threshold itself passes: with INFO (20), DEBUG (10) is dropped and INFO is
    // kept.
    if (!s.configured || int(level) < s.threshold) return;
    const std::string asctime = Logger::format_asctime(LocalClock::now());
    const std::string name = Logger::level_name(level);
    const std::string message = "[" + tag + "] " + msg;
    // The file is opened in text mode, so "\n" becomes the system's line end.
    const std::string record = asctime + "," + name + "," + message + "\n";
    // Having no file counts as success. The flush hands each record to the system at once, so a
    // later crash of the program does not lose it.
    const bool ok =
        !s.file || (std::fwrite(record.data(), 1, record.size(), s.file) == record.size() &&
                    std::fflush(s.file) == 0);
    if (!ok && !s.reported_write_failure) {
        // A log that cannot be written cannot report its own failure; say it once.
        s.reported_write_failure = true;
        std::cerr << "cannot write to " << Logger::log_file_path() << ": " << std::strerror(errno)
                  << std::endl;
    }
    if (s.echo) Console::raw(asctime + " " + name + " " + message + "\n");
}

constexpr const char* kRule = "-----------------------------";

}  // namespace

Logger::Logger(LoggerLevel level, bool enable_console, bool to_file) {
    const std::string dir = Constants::log_export_path;
    const std::string path = log_file_path();
    std::FILE* file = nullptr;
    if (to_file) {
        try {
            // Failure comes as false or as an exception. LoggerSetupError is not a
            // filesystem_error, so the throw for false passes the catch below unchanged.
            if (!FileManager::create_dir(dir))
                throw LoggerSetupError("cannot create directory " + dir);
        } catch (const std::filesystem::filesystem_error& err) {
            throw LoggerSetupError("cannot create directory " + dir + ": " + err.code().message());
        }
        // Opened before the shared state is touched, so a failure leaves an earlier Logger's
        // configuration in force.
        file = std::fopen(path.c_str(), "a");
        if (!file) throw LoggerSetupError("cannot open " + path + ": " + std::strerror(errno));
    }
    {
        LogState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.file) std::fclose(s.file);
        s.file = file;
        s.configured = true;
        s.threshold = int(level);
        s.echo = enable_console;
        s.reported_write_failure = false;
    }
    // Must follow the release of the lock: the banner logs through i(), which takes the same
    // mutex.
    _show_user_info();
}

void Logger::d(const std::string& tag, const std::string& msg) {
    write_record(LoggerLevel::DEBUG, tag, msg);
}
void Logger::i(const std::string& tag, const std::string& msg) {
    write_record(LoggerLevel::INFO, tag, msg);
}
void Logger::w(const std::string& tag, const std::string& msg) {
    write_record(LoggerLevel::WARNING, tag, msg);
}
void Logger::e(const std::string& tag, const std::string& msg) {
    write_record(LoggerLevel::ERROR, tag, msg);
}

void Logger::close() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.configured = false;
    s.echo = false;
}

bool Logger::is_configured() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.configured;
}

// The console line appears whatever the threshold; only the record is filtered.
void Logger::report_info(const std::string& text) {
    Console::line(text);
    i(Console::TAG, text);
}

void Logger::report_warning(const std::string& text) {
    Console::line(text);
    w(Console::TAG, text);
}

std::string Logger::log_file_path() {
    return std::string(Constants::log_export_path) + "/" + Constants::log_filename;
}

const char* Logger::level_name(LoggerLevel level) {
    switch (level) {
        case LoggerLevel::CRITICAL:
            return "CRITICAL";
        case LoggerLevel::ERROR:
            return "ERROR";
        case LoggerLevel::WARNING:
            return "WARNING";
        case LoggerLevel::INFO:
            return "INFO";
        case LoggerLevel::DEBUG:
            return "DEBUG";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return "NOTSET";
}

std::string Logger::format_asctime(const LocalTime& when) {
    char buf[64];
    const std::tm& t = when.tm;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d,%03d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, when.millis);
    return buf;
}

void Logger::_show_user_info() {
    Console::raw(std::string(kRule) + "\n");
    Console::raw(std::string(" ") + Constants::app_title + " - " + Constants::app_version + "\n");
    Console::raw(std::string(kRule) + "\n");
    Console::raw(std::string("\n") + Console::TAG + " SYSTEM INFORMATIONS:\n");
    report_info("Platform: " + Architecture::get_os_name());
    i(Console::TAG, "Path: " + Architecture::get_path());
    report_info("Qt runtime version: " + Architecture::get_runtime_version());
}
