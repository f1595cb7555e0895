/*
 * Turns a directory written by RawRecording back into a sequence of exchanges with their times.
 * Construction runs scan(), which loads the manifest, sorts the directory's entries by name and
 * settles how many exchanges are whole, then either verifies the times file or derives evenly
 * spaced stamps from file dates. After that next() loads one pair per call and takes its times
 * from the open stream or from the spacing. Whether a manifest was loaded decides between these
 * two paths. Errors of the file rules and of the manifest reader are passed on as RecordingError
 * with their message kept.
 */
#include "link/recordingReader.h"

#include "common/localClock.h"
#include "link/rawRecording.h"
#include "link/recordingRules.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// These must stay equal to the extensions in rawRecording.cpp, which keeps its own constants
// private to that file.
constexpr const char* command_extension = ".command";
constexpr const char* reply_extension = ".reply";

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The exchange number of a pair file's name, when it is one as RawRecording names them.
std::optional<std::uint64_t> pair_number(const std::string& name, const char* extension) {
    if (!ends_with(name, extension)) return std::nullopt;
    const std::string digits = name.substr(0, name.size() - std::string(extension).size());
    // Six digits is the padding the recorder uses; the upper bound of 15 keeps std::stoull from
    // overflowing and the number within a signed 64-bit integer.
    if (digits.size() < 6 || digits.size() > 15 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::uint64_t number = std::stoull(digits);
    // "0000001.command" would stand beside "000001.command" for the same exchange.
    if (number == 0 || fs::path(RawRecordingFiles::command_path("", number)).stem() != digits)
        return std::nullopt;
    return number;
}

std::string read_bytes(const std::string& path, std::size_t limit) {
    try {
        return RecordingRules::read_file(path, limit);
    } catch (const RecordingFileError& e) {
        throw RecordingError(e.what());
    }
}

// Every entry is looked at before anything is read: a regular file no larger than its kind.
void check_entry(const std::string& path, std::size_t limit) {
    try {
        RecordingRules::regular_file_size(path, limit);
    } catch (const RecordingFileError& e) {
        throw RecordingError(e.what());
    }
}

// Accepts an optional minus sign followed by digits and nothing else, where std::stoll alone would
// also take leading blanks, a plus sign or trailing text. `value` is left untouched when the
// result is false.
bool parse_whole(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    const std::size_t digits_from = text[0] == '-' ? 1 : 0;
    if (digits_from == text.size() ||
        text.find_first_not_of("0123456789", digits_from) != std::string::npos)
        return false;
    value = std::stoll(text);
    return true;
}

// "n,stamp,monotonic" of exchange `number`; nullopt when the line is not that.
std::optional<ExchangeTimes> parse_times_line(const std::string& line, std::uint64_t number) {
    // For "7,1700,25" the commas are at 1 and 6, which gives the fields "7", "1700" and "25". A
    // further comma would fall into the last field, where parse_whole refuses it.
    const std::size_t first = line.find(',');
    const std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
    if (second == std::string::npos) return std::nullopt;
    std::int64_t n = 0;
    ExchangeTimes times;
    if (!parse_whole(line.substr(0, first), n) || n != static_cast<std::int64_t>(number) ||
        !parse_whole(line.substr(first + 1, second - first - 1), times.stamp_us) ||
        !parse_whole(line.substr(second + 1), times.monotonic_ns))
        return std::nullopt;
    return times;
}

// A file's modification time as microseconds since 1970 UTC.
std::int64_t modified_us(const std::string& path) {
    using namespace std::chrono;
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    if (error) throw RecordingError(path + ": cannot be read: " + error.message());
    // The file clock may count from another epoch than the system clock, so the file's age is
    // measured on its own clock and applied to the system clock's present time. A file written 10
    // s ago gives -10 s here.
    const auto as_system = system_clock::now() + duration_cast<system_clock::duration>(
                                                     written - fs::file_time_type::clock::now());
    return duration_cast<microseconds>(as_system.time_since_epoch()).count();
}

}  // namespace

RecordingReader::RecordingReader(std::string directory) : directory_(std::move(directory)) {
    scan();
}

std::string RecordingReader::path_of(const std::string& name) const {
    return (fs::path(directory_) / name).string();
}

// Sets exchanges_ and torn_last_, which check_times_file() may still lower by one exchange. The
// manifest has to be read before the listing, because it names the calibration copies that the
// listing then accepts.
void RecordingReader::scan() {
    std::error_code error;
    if (!fs::exists(directory_, error)) throw RecordingError(directory_ + ": no such directory");
    if (!fs::is_directory(directory_, error))
        throw RecordingError(directory_ + ": not a directory");

    // symlink_status does not follow a link, so even a dangling link of this name counts as
    // present and goes to SessionManifest::read instead of passing for a recording without a
    // manifest.
    if (fs::exists(fs::symlink_status(path_of(SessionManifest::file_name), error))) {
        try {
            manifest_ = SessionManifest::read(directory_);
        } catch (const SessionManifestError& e) {
            throw RecordingError(e.what());
        }
    }

    // pair_number accepts one spelling per number, so a count equal to the highest number means
    // that 1..n are all there. Commands 1, 2 and 4 give a count of 3 against a highest of 4: a
    // gap.
    std::uint64_t commands = 0, replies = 0, last_command = 0, last_reply = 0;
    bool times_file = false;
    for (fs::directory_iterator it(directory_, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string path = path_of(name);
        if (const auto n = pair_number(name, command_extension)) {
            check_entry(path, RecordingRules::largest_command_bytes);
            ++commands;
            last_command = std::max(last_command, *n);
        } else if (const auto m = pair_number(name, reply_extension)) {
            check_entry(path, RecordingRules::largest_reply_bytes);
            ++replies;
            last_reply = std::max(last_reply, *m);
        } else if (name == RawRecordingFiles::times_file_name) {
            // Its size is checked later, in check_times_file(), since the limit depends on how
            // many exchanges there are.
            times_file = true;
        } else if (name == SessionManifest::file_name ||
                   name == std::string(SessionManifest::file_name) + ".part") {
            // The manifest, or a rewrite of it cut short: the manifest itself is whole.
        } else if (manifest_ && !name.empty() &&
                   (name == manifest_->calibration_file ||
                    name == manifest_->peak_frequencies_file)) {
            check_entry(path, RecordingRules::largest_copy_bytes);
        } else if (!manifest_ && (RecordingRules::is_calibration_copy(name) ||
                                  RecordingRules::is_peak_frequencies_copy(name))) {
            // A copy the recorder keeps beside its manifest: the manifest is what is lost.
            throw RecordingError(path_of(SessionManifest::file_name) +
                                 ": missing: the recording keeps " + name +
                                 " but no manifest that names it");
        } else {
            throw RecordingError(path + ": not a file of a recording");
        }
    }
    // Tested before the counts are used: a listing that broke off halfway would otherwise look
    // like missing pairs.
    if (error) throw RecordingError(directory_ + ": cannot be listed: " + error.message());
    if (commands == 0 && replies == 0)
        throw RecordingError(directory_ + ": holds no recorded exchange");

    // Pairs numbered 1..n without a gap; only the last one may lack its command.
    const auto first_missing = [this](std::uint64_t up_to, bool command) {
        // Runs only once the counts have shown a gap, to name the first absent file in the
        // message; the empty string means that none was absent.
        for (std::uint64_t n = 1; n <= up_to; ++n) {
            const std::string path = command ? RawRecordingFiles::command_path(directory_, n)
                                             : RawRecordingFiles::reply_path(directory_, n);
            if (!fs::exists(path)) return path;
        }
        return std::string();
    };
    if (commands != last_command)
        throw RecordingError(first_missing(last_command, true) +
                             ": missing, the recording is torn before exchange " +
                             std::to_string(last_command));
    // A command without its reply is damage and not an interrupted write, because write_pair()
    // writes the reply first.
    if (replies != last_reply || last_reply < last_command)
        throw RecordingError(first_missing(std::max(last_reply, last_command), false) +
                             ": missing, the recording is torn");
    // One reply ahead is what an interruption between the two writes leaves. With commands 1..4,
    // replies 1..5 give four whole exchanges and a torn fifth, while replies 1..6 are refused.
    if (last_reply > last_command + 1)
        throw RecordingError(RawRecordingFiles::command_path(directory_, last_command + 1) +
                             ": missing, the recording is torn");
    exchanges_ = last_command;
    if (last_reply == last_command + 1)
        torn_last_ = "exchange " + std::to_string(last_reply) + " has its reply but no command";

    // has_times() looks at the manifest alone, so the manifest and the times file must be present
    // together or absent together.
    if (manifest_) {
        if (!times_file)
            throw RecordingError(path_of(RawRecordingFiles::times_file_name) + ": missing");
        check_times_file();
        // Stays open for read_times_line(). check_times_file() uses a stream of its own, so this
        // one starts at the header, in step with times_line_ being 0.
        times_.open(path_of(RawRecordingFiles::times_file_name), std::ios::binary);
        if (!times_)
            throw RecordingError(path_of(RawRecordingFiles::times_file_name) + ": cannot be read");
    } else {
        if (times_file)
            throw RecordingError(path_of(SessionManifest::file_name) +
                                 ": missing beside the exchanges' times");
        spread_file_times();
    }
    // With a manifest this is reached when the sole exchange was torn, having a reply but no
    // command, or a pair but no times line.
    if (exchanges_ == 0) throw RecordingError(directory_ + ": holds no whole exchange");
}

// One line per whole exchange, in order; a last line without its line end was cut short.
void RecordingReader::check_times_file() {
    const std::string path = path_of(RawRecordingFiles::times_file_name);
    // The header, a line per exchange and the line of a torn last one.
    check_entry(path, (exchanges_ + 3) * RecordingRules::times_line_bytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RecordingError(path + ": cannot be read");
    std::string line;
    std::uint64_t lines = 0;  // whole lines of times
    bool header = true;
    while (std::getline(in, line)) {
        // getline reaches the end of the file only when it finds no line end, so a last line that
        // has its '\n' still counts as whole.
        const bool whole = !in.eof();
        if (header) {
            if (line != RawRecordingFiles::times_header || !whole)
                throw RecordingError(path + ": line 1 is not \"" + RawRecordingFiles::times_header +
                                     "\"");
            header = false;
            continue;
        }
        if (!whole) break;  // cut short by the end of the program
        if (!parse_times_line(line, lines + 1))
            throw RecordingError(path + ": line " + std::to_string(lines + 2) + " is not \"" +
                                 std::to_string(lines + 1) + ",<stamp_us>,<monotonic_ns>\"");
        ++lines;
    }
    if (header) throw RecordingError(path + ": empty");
    // The times line is appended after the command is written, so a line with no command beside it
    // means that the command was lost later.
    if (lines > exchanges_)
        throw RecordingError(RawRecordingFiles::command_path(directory_, exchanges_ + 1) +
                             ": missing, the recording is torn");
    if (lines + 1 < exchanges_)
        throw RecordingError(path + ": no times for exchange " + std::to_string(lines + 1) +
                             ", the recording is torn");
    // With 10 pairs, 10 lines are complete, 9 leave exchange 10 out as torn, and 8 have already
    // been refused above.
    if (lines + 1 == exchanges_) {
        torn_last_ = "exchange " + std::to_string(exchanges_) + " has no times";
        exchanges_ = lines;
    }
}

// Even spacing between the first and the last command file's modification times: the
// command is written when its reply is complete, as a stamp is taken.
void RecordingReader::spread_file_times() {
    first_stamp_us_ = 0;
    const std::int64_t first = modified_us(RawRecordingFiles::command_path(directory_, 1));
    const std::int64_t last = modified_us(RawRecordingFiles::command_path(directory_, exchanges_));
    const auto as_if_utc = [](std::int64_t system_us) {
        return LocalClock::as_if_utc_us(LocalClock::at_system_us(system_us));
    };
    first_stamp_us_ = as_if_utc(first);
    // n exchanges have n - 1 gaps: 5 exchanges over 2,000,000 us are 500,000 us apart. A single
    // exchange has no gap, and the test avoids dividing by zero.
    spacing_us_ = exchanges_ > 1 ? static_cast<double>(as_if_utc(last) - first_stamp_us_) /
                                       static_cast<double>(exchanges_ - 1)
                                 : 0.0;
}

// Reads forward from wherever the stream stands, so reading in order costs one line per exchange,
// and a later start skips lines by reading them. Exchange 5 needs times_line_ to reach 6; asking
// for it again then rewinds.
ExchangeTimes RecordingReader::read_times_line(std::uint64_t number) {
    const std::string path = path_of(RawRecordingFiles::times_file_name);
    std::string line;
    // A read that goes back (the first exchange looked at, then the run read from its
    // start) reads the file again from its beginning.
    if (times_line_ >= number + 1) {
        // clear() has to come first, since seekg does nothing on a stream whose failure state is
        // set.
        times_.clear();
        times_.seekg(0);
        times_line_ = 0;
    }
    // Line 1 is the header; exchange n is on line n + 1.
    while (times_line_ < number + 1) {
        if (!std::getline(times_, line)) throw RecordingError(path + ": cannot be read");
        ++times_line_;
    }
    // The rewind above ensures that the loop read at least one line, so `line` holds this
    // exchange's. It is parsed again because the file may have changed since the opening check.
    const auto times = parse_times_line(line, number);
    if (!times) throw RecordingError(path + ": line " + std::to_string(number + 1) + " changed");
    return *times;
}

void RecordingReader::start_at(std::uint64_t first) {
    // 0 is taken as 1, since exchanges count from 1 and next() subtracts 1 from the number. A
    // start beyond the last exchange makes next() return nullopt at once.
    next_ = std::max<std::uint64_t>(first, 1);
}

std::optional<RecordedExchange> RecordingReader::next() {
    if (next_ > exchanges_) return std::nullopt;
    RecordedExchange exchange;
    // Advances before the files are read, so after a RecordingError a further call goes on to the
    // following exchange.
    exchange.number = next_++;
    exchange.command = read_bytes(RawRecordingFiles::command_path(directory_, exchange.number),
                                  RecordingRules::largest_command_bytes);
    exchange.reply = read_bytes(RawRecordingFiles::reply_path(directory_, exchange.number),
                                RecordingRules::largest_reply_bytes);
    if (has_times()) {
        exchange.times = read_times_line(exchange.number);
    } else {
        // Multiplied out from the first exchange, not summed step by step, so rounding does not
        // build up. With 4 exchanges over 1,000,000 us, the third has an offset of 666,666.67: its
        // stamp is the first plus 666,667 us and its monotonic time is 666,666,666 ns, counted
        // from 0 at exchange 1.
        const double offset = spacing_us_ * static_cast<double>(exchange.number - 1);
        exchange.times.stamp_us = first_stamp_us_ + static_cast<std::int64_t>(offset + 0.5);
        exchange.times.monotonic_ns = static_cast<std::int64_t>(offset * 1000.0);
    }
    return exchange;
}
