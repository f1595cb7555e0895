// Any command line: the input split at NUL bytes into arguments. The parse either ends
// the program the documented way (help: status 0 and text for standard output; usage
// error: status 2 and the error for standard error) or gives values that the program can
// use as they are: every number it accepted reads back within its range.
#include "common/arguments.h"
#include "fuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A command line longer than this says nothing new and only slows the search.
    constexpr std::size_t max_args = 64;
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (args.size() == max_args) break;
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    if (size == 0) args.clear();

    Arguments arguments;
    const auto exit = arguments.create_from(args);
    if (exit) {
        FUZZ_CHECK(exit->status == 0 || exit->status == 2, "help or usage error only");
        if (exit->status == 0) {
            FUZZ_CHECK(!exit->out.empty() && exit->err.empty(), "help goes to standard output");
        } else {
            FUZZ_CHECK(exit->out.empty(), "a usage error writes nothing to standard output");
            FUZZ_CHECK(exit->err.find("lunaro: error: ") != std::string::npos,
                       "a usage error says what is wrong");
        }
        FUZZ_CHECK(!arguments.is_created(), "a refused command line leaves nothing behind");
        return 0;
    }
    FUZZ_CHECK(arguments.is_created(), "an accepted command line is kept");
    FUZZ_CHECK(arguments.get_user_samples() >= 1, "at least one sample to plot");
    if (const auto count = arguments.get_count()) FUZZ_CHECK(*count >= 1, "count of at least 1");
    if (const auto seconds = arguments.get_duration())
        FUZZ_CHECK(std::isfinite(*seconds) && *seconds > 0, "a duration of more than 0 s");
    if (const auto point = arguments.get_sim_point_us()) FUZZ_CHECK(*point >= 0, "point time");
    if (const auto dir = arguments.get_record_raw()) FUZZ_CHECK(!dir->empty(), "recording dir");
    if (const auto dir = arguments.get_replay()) FUZZ_CHECK(!dir->empty(), "replay dir");
    (void)arguments.get_source();
    (void)arguments.get_port();
    (void)arguments.get_speed();
    (void)arguments.log_level();

    // The same command line gives the same choices.
    Arguments again;
    FUZZ_CHECK(!again.create_from(args), "a second parse accepts it too");
    FUZZ_CHECK(again.get_user_samples() == arguments.get_user_samples() &&
                   again.get_port() == arguments.get_port() &&
                   again.get_speed() == arguments.get_speed() &&
                   again.get_headless() == arguments.get_headless(),
               "a second parse gives the same choices");
    return 0;
}
