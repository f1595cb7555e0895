#include "common/arguments.h"

#include "common/console.h"
#include "core/constants.h"

#include <cstdlib>
#include <iostream>

namespace {

constexpr const char* kInfo = "log_level_info";
constexpr const char* kDebug = "log_level_debug";
constexpr const char* kConsole = "log_to_console";
constexpr const char* kSamples = "user_samples";
constexpr const char* kSimulate = "simulate";

}  // namespace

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
    parser_.add_flag("", "--simulate", kSimulate,
                     "Offer the simulated K-5 device in the port lists");
}

std::optional<ParseExit> Arguments::create_from(const std::vector<std::string>& args) {
    auto outcome = parser_.parse(args);
    if (outcome.exit) return outcome.exit;
    result_ = std::move(outcome.result);
    return std::nullopt;
}

void Arguments::create(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto exit = create_from(args)) {
        std::cout << exit->out << std::flush;
        std::cerr << exit->err << std::flush;
        std::exit(exit->status);
    }
}

void Arguments::set_user_log_level() {
    if (result_)
        _parse_log_level();
    else
        Logger::w(Console::TAG, "Parser was not created!");
}

LoggerLevel Arguments::threshold(bool info, bool debug) {
    if (info) return LoggerLevel::INFO;
    return debug ? LoggerLevel::DEBUG : LoggerLevel::INFO;
}

LoggerLevel Arguments::log_level() const {
    return threshold(result_ && result_->flag(kInfo), result_ && result_->flag(kDebug));
}

void Arguments::_parse_log_level() {
    Logger logger(log_level(), get_user_console_log());
}

int Arguments::get_user_samples() const {
    const auto text = result_ ? result_->value(kSamples) : std::nullopt;
    const auto v = text ? ArgumentParser::parse_whole_number(*text) : std::nullopt;
    return v.value_or(Constants::argument_default_samples);
}

bool Arguments::get_user_console_log() const {
    return result_ ? result_->flag(kConsole) : Constants::log_default_console_log;
}

bool Arguments::get_simulate() const {
    return result_ && result_->flag(kSimulate);
}
