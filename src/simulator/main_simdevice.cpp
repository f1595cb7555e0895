// The simulated K-5 on a pseudo-terminal. Prints the terminal's path on the first line of
// standard output, then answers sweep commands until SIGTERM or SIGINT.
#include "protocol/replyText.h"
#include "simulator/ptyDeviceServer.h"
#include "simulator/simulatedInstrument.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace {

// Set by the signal handler: an atomic that is always lock-free may be, a plain flag would
// not do for the server, which takes one it may share with another thread.
std::atomic<bool> stop_requested{false};
// A signal handler may touch an atomic only if it takes no lock: a lock held by the interrupted
// thread would never be released. The build stops where that cannot be guaranteed.
static_assert(std::atomic<bool>::is_always_lock_free);
extern "C" void on_signal(int) {
    // Storing the flag is all the handler does; the serving loop reads it between waits and does
    // the closing in ordinary code.
    stop_requested.store(true);
}

void install_signal_handlers() {
    // The word struct is needed, because the function sigaction hides the type of the same name.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal must interrupt the wait
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

const char* usage =
    "usage: lunaro_simdevice [options]\n"
    "  --link PATH          also reachable through a symbolic link at PATH\n"
    "  --crystal 5|10       5 MHz (default) or 10 MHz crystal\n"
    "  --point-time MS      sweep time per point in milliseconds (default 0.4; 0: no delay)\n"
    "  --noise COUNTS       converter noise, standard deviation in counts (default 1.2)\n"
    "  --mass-rate HZ       mass loading: fundamental frequency lost per second (default 0)\n"
    "  --seed N             noise sequence (default 5)\n"
    "  --delivery MODE      paced (default), bytes or chunks\n"
    "  --fault KIND         never-ends, stops-midway, truncated-line, non-numeric,\n"
    "                       line-end-after-s, too-many-lines, stray-s-before,\n"
    "                       stray-s-inside, stray-s-after, random-bytes, short or s-only\n"
    "  --fault-count N      spoil only the first N replies (default: all)\n"
    "  --vanish-after N     after N replies, close the terminal at the next command, like\n"
    "                       an unplugged device\n";

// What the command line sets, with the values that hold when an option is absent.
struct Options {
    bool help = false;
    InstrumentSettings settings;
    std::string link;
    ReplyFault fault = ReplyFault::none;
    // Below the 0 that --fault-count accepts, so it can only mean that no limit was given.
    int fault_count = -1;
    // 0 means never: the server compares its reply count only with a limit above 0, and the option
    // itself accepts nothing below 1.
    std::size_t vanish_after = 0;
};

bool number(const std::string& text, double& out) {
    return ReplyText::parse_number(text, out);
}

// Leaves `out` as it was when the key is unknown, and the false makes parse() refuse the command
// line.
template <typename T>
bool lookup(const std::map<std::string, T>& table, const std::string& key, T& out) {
    const auto it = table.find(key);
    if (it == table.end()) return false;
    out = it->second;
    return true;
}

// Reads the options as pairs of key and value, and gives nothing at the first unknown key, missing
// value or value out of range. An option given twice keeps its last value. Values are stored
// before `ok` is looked at, which does no harm because a refused line discards the whole Options.
std::optional<Options> parse(int argc, char** argv) {
    static const std::map<std::string, ReplyFault> faults{
        {"never-ends", ReplyFault::never_ends},
        {"stops-midway", ReplyFault::stops_midway},
        {"truncated-line", ReplyFault::truncated_line},
        {"non-numeric", ReplyFault::non_numeric_field},
        {"line-end-after-s", ReplyFault::line_end_after_s},
        {"too-many-lines", ReplyFault::too_many_lines},
        {"stray-s-before", ReplyFault::stray_s_before},
        {"stray-s-inside", ReplyFault::stray_s_inside},
        {"stray-s-after", ReplyFault::stray_s_after},
        {"random-bytes", ReplyFault::random_bytes},
        {"short", ReplyFault::short_reply},
        {"s-only", ReplyFault::only_s}};
    static const std::map<std::string, Delivery> deliveries{{"paced", Delivery::paced},
                                                            {"bytes", Delivery::byte_by_byte},
                                                            {"chunks", Delivery::random_chunks}};
    static const std::map<std::string, CrystalType> crystals{{"5", CrystalType::MHz5},
                                                             {"10", CrystalType::MHz10}};
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        // Tested before the value is fetched, as help is the one option that stands alone. It also
        // ends the parsing, so whatever follows it is not checked.
        if (key == "-h" || key == "--help") {
            o.help = true;
            return o;
        }
        // Every remaining option needs a value, so a key in the last place is refused. The value
        // is taken as it stands, even if it looks like another option.
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        double x = 0;
        // A numeric option's value, at least `least`.
        auto real = [&](double least) { return number(value, x) && x >= least; };
        bool ok = true;
        if (key == "--link") {
            o.link = value;
        } else if (key == "--crystal") {
            ok = lookup(crystals, value, o.settings.crystal);
        } else if (key == "--point-time") {
            ok = real(0);
            // Milliseconds to seconds: "--point-time 0.4" is stored as 0.0004.
            o.settings.point_time_s = x / 1000;
        } else if (key == "--noise") {
            ok = real(0);
            o.settings.noise_counts = x;
        } else if (key == "--mass-rate") {
            // The one numeric option that may be negative: a negative rate stands for a
            // fundamental that rises instead of falling.
            ok = real(-1e6);
            o.settings.mass_rate_hz_per_s = x;
        } else if (key == "--seed") {
            ok = real(0);
            o.settings.seed = static_cast<std::uint64_t>(x);
        } else if (key == "--delivery") {
            ok = lookup(deliveries, value, o.settings.delivery);
        } else if (key == "--fault") {
            ok = lookup(faults, value, o.fault);
        } else if (key == "--fault-count") {
            ok = real(0);
            // Counts are read as real numbers and the cast drops the fraction, so "2.7" means 2
            // replies.
            o.fault_count = static_cast<int>(x);
        } else if (key == "--vanish-after") {
            ok = real(1);
            o.vanish_after = static_cast<std::size_t>(x);
        } else {
            ok = false;
        }
        if (!ok) return std::nullopt;
    }
    return o;
}

}  // namespace

// Exit codes: 2 for a command line that was refused, 1 when the terminal could not be opened, 0
// for help and after serving, whatever ended it.
int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    if (options->help) {
        std::cout << usage;
        return 0;
    }
    // Installed before the terminal and its link exist. A signal that arrives while they are being
    // made then only sets the flag; serve() finds it set, skips its loop and still removes the
    // link.
    install_signal_handlers();

    // Declared before the server, which keeps a reference to it, and therefore destroyed after it.
    SimulatedInstrument instrument(options->settings);
    instrument.set_reply_fault(options->fault, options->fault_count);
    PtyDeviceServer server(instrument);
    server.vanish_after(options->vanish_after);
    try {
        // The path must be flushed, as endl does: a program reading this output through a pipe
        // waits for the line while serve() is already running.
        std::cout << server.open(options->link) << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "lunaro_simdevice: " << error.what() << "\n";
        return 1;
    }
    // Blocks until a stop is requested, the terminal fails or the simulated unplugging takes
    // place.
    server.serve(stop_requested);
    return 0;
}
