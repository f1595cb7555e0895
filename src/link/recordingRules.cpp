/*
 * Checks names and files that come out of a recording before anything relies on them. The name
 * checks look at their text alone and accept or refuse it whole. The file functions work in two
 * steps: regular_file_size judges the path without opening it, then read_file opens the file,
 * gathers it in pieces of at most 64 KiB and holds the running total against the same limit. What
 * they refuse leaves as a RecordingFileError whose message begins with the path. The POSIX branch
 * judges the opened file a second time; the Windows branch reads through a stream.
 */
#include "link/recordingRules.h"

#include "common/constants.h"
#include "common/monthNames.h"
#include "common/overtoneTables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Builds the number digit by digit, so a sign, a space or any other character fails the field. The
// sum is kept in an int, so `count` must stay small: nine digits fit a 32-bit int, ten may not.
bool digits(const std::string& text, std::size_t at, std::size_t count, int least, int most) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    // Both ends belong to the range: with 1 and 31, "01" and "31" pass while "00" and "32" fail.
    return value >= least && value <= most;
}

std::string too_large(const std::string& path, std::uint64_t size, std::size_t limit) {
    return path + ": " + std::to_string(size) + " bytes, more than such a file of a recording " +
           "holds (" + std::to_string(limit) + ")";
}

}  // namespace

// The length is tested before any position is looked at, so the fixed indexes exist: the date
// fills 0 to 10, '_' stands at 11 and the time fills 12 to 19.
bool RecordingRules::is_start_stamp(const std::string& t) {
    // 2019-May-03_14-22-05
    if (t.size() != 20 || t[4] != '-' || t[8] != '-' || t[11] != '_' || t[14] != '-' ||
        t[17] != '-')
        return false;
    // The three characters must equal an abbreviation exactly, letter case included, so "may" does
    // not pass for "May".
    bool month = false;
    for (const char* name : kMonthAbbreviations) month = month || t.compare(5, 3, name) == 0;
    // Each field is judged by itself, without regard to the length of the month. Second 60 is let
    // through because a leap second is written that way.
    return month && digits(t, 0, 4, 0, 9999) && digits(t, 9, 2, 1, 31) && digits(t, 12, 2, 0, 23) &&
           digits(t, 15, 2, 0, 59) && digits(t, 18, 2, 0, 60);
}

bool RecordingRules::is_overtone_name(const std::string& text) {
    // The names do not depend on the peaks: a list of either table's length names its rows.
    for (const std::size_t peaks : {std::size_t{5}, std::size_t{3}}) {
        const std::vector<double> any(peaks, 1.0);
        for (int row = 0; row < static_cast<int>(peaks); ++row)
            if (const auto window = OvertoneTables::window_for(any, row))
                if (window->name == text) return true;
    }
    return false;
}

// The whole name is compared, so one with a directory in front of it does not match.
bool RecordingRules::is_calibration_copy(const std::string& name) {
    const std::string extension = std::string(".") + Constants::txt_extension;
    return name == Constants::csv_calibration_filename + extension ||
           name == Constants::csv_calibration_filename10 + extension;
}

bool RecordingRules::is_peak_frequencies_copy(const std::string& name) {
    return name ==
           Constants::csv_peakfrequencies_filename + std::string(".") + Constants::txt_extension;
}

std::string RecordingRules::shown(const std::string& text, std::size_t chars) {
    std::string out = "\"";
    std::size_t count = 0;
    for (const char c : text) {
        // Tested before a character is added, so a text of exactly `chars` characters gets no
        // dots: with 3, "abc" stays whole and "abcd" becomes "abc...". Characters of the input are
        // counted, not of the output, where an escaped one takes four.
        if (count == chars) return out + "...\"";
        // Where char is signed, byte 0xe9 would be negative and print as ffffffe9; the cast keeps
        // it at two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
        ++count;
    }
    return out + "\"";
}

#if !defined(_WIN32)

// lstat describes a symbolic link itself rather than its target, which is what lets the type check
// below refuse links.
std::uint64_t RecordingRules::regular_file_size(const std::string& path, std::size_t limit) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        throw RecordingFileError(path + ": cannot be read: " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw RecordingFileError(path + ": not a regular file (" +
                                 (S_ISLNK(info.st_mode) ? "a symbolic link" : "a special file") +
                                 "), which a recording never holds");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A file of exactly `limit` bytes is still accepted.
    if (size > limit) throw RecordingFileError(too_large(path, size, limit));
    return size;
}

std::string RecordingRules::read_file(const std::string& path, std::size_t limit) {
    regular_file_size(path, limit);
    // No link followed, and no wait on a pipe or device put there since the look above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw RecordingFileError(path + ": cannot be read: " + std::strerror(errno));
    // Closes the descriptor on every way out, the throws below included. It is made only after
    // open has succeeded, so it never holds -1.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The path may name another file than it did at the first look, so the type is asked again of
    // the descriptor, which stays bound to what was opened.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw RecordingFileError(path + ": not a regular file, which a recording never holds");
    std::string bytes;
    // Only saves reallocations; the loop does not depend on this size and reads until the end of
    // the file.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal arriving before any byte was read is no failure: the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw RecordingFileError(path + ": cannot be read: " + std::strerror(errno));
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() > limit) throw RecordingFileError(too_large(path, bytes.size(), limit));
    }
    return bytes;
}

#else

std::uint64_t RecordingRules::regular_file_size(const std::string& path, std::size_t limit) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) throw RecordingFileError(path + ": cannot be read: " + error.message());
    if (status.type() != fs::file_type::regular)
        throw RecordingFileError(path + ": not a regular file, which a recording never holds");
    const std::uint64_t size = fs::file_size(path, error);
    if (error) throw RecordingFileError(path + ": cannot be read: " + error.message());
    if (size > limit) throw RecordingFileError(too_large(path, size, limit));
    return size;
}

std::string RecordingRules::read_file(const std::string& path, std::size_t limit) {
    regular_file_size(path, limit);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RecordingFileError(path + ": cannot be read");
    std::string bytes;
    char buffer[65536];
    // The last piece is usually short, which makes read() fail although bytes arrived; gcount()
    // keeps them. For 70000 bytes the passes give 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) throw RecordingFileError(too_large(path, bytes.size(), limit));
    }
    // Reaching the end sets the stream's eof and fail bits, so only the bad bit tells a real read
    // error.
    if (in.bad()) throw RecordingFileError(path + ": cannot be read");
    return bytes;
}

#endif
