/*
 * Turns measurement samples, marker notes and numeric columns into text, writes them to disk, and
 * reads the peak-frequency table back. Rows are appended straight to their file in mode "ab",
 * while tables go through write_columns to a ".part" file that is renamed over the target. Both
 * routes end in append_bytes, which throws FileStorageError when the write fails. The class holds
 * no state between calls: whether a header is written depends on whether the file exists at that
 * moment. Callers therefore have to create the directory first, except for TXT_sweeps_save, which
 * does it itself.
 */
#include "common/fileStorage.h"

#include "common/console.h"
#include "common/constants.h"
#include "common/fileManager.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "common/numericTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The error code comes in as an argument because errno may be overwritten by calls made between
// the failure and this report.
[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
    throw FileStorageError(what + " " + path + ": " + std::strerror(err));
}

// Writes the bytes in one call and makes sure they reached the file: a buffered write
// succeeds even on a full disk, only the flush and the close tell. On failure the file is
// cut back to its previous length so that no half row stays behind.
void append_bytes(const std::string& path, const std::string& bytes, const char* mode) {
    std::error_code ec;
    // Taken before fopen, since this is the length to return to after a failed append. With 120
    // bytes in the file and 30 of 50 new ones written, the file is cut from 150 back to 120.
    const auto before = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) fail("cannot open", path, errno);
    // Cleared so that a nonzero value read below stems from the write or the flush, not from an
    // earlier call.
    errno = 0;
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    // Saved before fclose, which may set errno itself; the first failure is the one reported.
    int err = errno;
    const bool closed = std::fclose(f) == 0;
    if (!closed && err == 0) err = errno;
    if (written && closed) return;
    // A device or a pipe has no length to restore, so it is left alone.
    if (fs::is_regular_file(path, ec)) fs::resize_file(path, before, ec);
    // EIO stands in when the library gave no reason; strerror(0) would describe a success.
    fail("cannot write", path, err ? err : EIO);
}

// Compares each column with the first and lists all the lengths in the message, so columns of 500,
// 500 and 499 values give "(500, 500, 499)". No columns at all pass, as the loop does not run.
void check_equal_lengths(const std::string& path, const std::vector<std::vector<double>>& cols) {
    for (const auto& c : cols) {
        if (c.size() == cols.front().size()) continue;
        std::string lengths;
        for (const auto& k : cols)
            lengths += (lengths.empty() ? "" : ", ") + std::to_string(k.size());
        throw FileStorageError("cannot write " + path + ": columns of unequal length (" + lengths +
                               ")");
    }
}

// Pads to at least two digits, so 7 gives "07"; a larger number keeps all its digits.
std::string two_digits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// The Date and Time fields of a log row: one clock reading, "%Y-%m-%d,%H:%M:%S".
std::string date_and_time(const LocalTime& when) {
    return FileStorage::csv_date(when) + "," + FileStorage::csv_time(when);
}

// Appends a row to a CSV log, heading a new file and announcing it first.
void append_log_row(const std::string& full, const std::string& header, const std::string& row,
                    const std::string& announced_as) {
    // Has to be asked before the write, which creates the file.
    if (!FileManager::file_exists(full)) {
        Console::raw("\n\n");
        Console::line("Exporting data to CSV file...");
        Logger::report_info("Storing in: " + (announced_as.empty() ? full : announced_as));
    }
    std::error_code ec;
    const bool existed = fs::exists(full, ec);
    // Header and row go out in one call, so a failure takes both back and no header is left
    // without its row.
    append_bytes(full, existed ? row : header + row, "ab");
}

// The first line of a file, line end included; empty when it cannot be read.
std::string first_line(const std::string& path) {
    // Binary mode keeps the CR of a CR LF line end, which the comparison with a header in
    // csv_append relies on.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) return line;
    // getline drops the "\n", so it is put back unless the file ended first. An unterminated last
    // line thus stays different from a header that ends in a line break.
    return in.eof() ? line : line + "\n";
}

}  // namespace

// The files are opened in binary mode, where the C library translates no line ends, so the
// system's form has to be spelled out.
const char* FileStorage::text_line_end() {
#if defined(_WIN32)
    return "\r\n";
#else
    return "\n";
#endif
}

namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when none starts there.
std::size_t utf8_sequence_length(const std::string& text, std::size_t i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
    // numbers.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned min_value = 0;
    unsigned value = 0;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    // min_value is the smallest code point that needs this length, and value starts with the
    // payload bits of the lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min_value = 0x80, value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min_value = 0x800, value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min_value = 0x10000, value = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, and this keeps the loop below
    // inside the string.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
        // 0x20AC, with length 3.
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text either.
    if (value < min_value || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    return length;
}

}  // namespace

// Rounded fields drop trailing zeros but keep one decimal: 12.346 gives "12.35" and 25 gives
// "25.0". The dissipation is not rounded, since two decimals would turn a value such as 3.4567e-05
// into "0.0".
std::string FileStorage::csv_row(const LocalTime& when, double relative_time, double temperature,
                                 double frequency, double dissipation) {
    return date_and_time(when) + "," + NumberFormat::fixed_round_trip(relative_time, 2) + "," +
           NumberFormat::fixed_round_trip(temperature, 2) + "," +
           NumberFormat::fixed_round_trip(frequency, 2) + "," +
           NumberFormat::round_trip(dissipation) + "\r\n";
}

// Stamps the row with the time of this call, not with the time the sample was taken.
void FileStorage::CSVsave(const std::string& filename, const std::string& path, double data_save0,
                          double data_save1, double data_save2, double data_save3) {
    CSVsave(filename, path, LocalClock::now(), data_save0, data_save1, data_save2, data_save3);
}

void FileStorage::CSVsave(const std::string& filename, const std::string& path,
                          const LocalTime& when, double data_save0, double data_save1,
                          double data_save2, double data_save3, const std::string& announced_as) {
    const std::string full =
        FileManager::create_full_path(filename, Constants::csv_extension, path);
    append_log_row(full, csv_header, csv_row(when, data_save0, data_save1, data_save2, data_save3),
                   announced_as);
}

// tm_year counts from 1900 and tm_mon from 0, so 124, 0 and 5 give "2024-01-05".
std::string FileStorage::csv_date(const LocalTime& when) {
    const std::tm& t = when.tm;
    return std::to_string(t.tm_year + 1900) + "-" + two_digits(t.tm_mon + 1) + "-" +
           two_digits(t.tm_mday);
}

std::string FileStorage::csv_time(const LocalTime& when) {
    const std::tm& t = when.tm;
    return two_digits(t.tm_hour) + ":" + two_digits(t.tm_min) + ":" + two_digits(t.tm_sec);
}

void FileStorage::csv_append(const std::string& file_path, const std::string& header,
                             const std::string& row, const std::string& announced_as) {
    std::error_code ec;
    // The header passed in must include its line end, because first_line returns the line with it.
    // A file with content that cannot be read yields an empty first line and is refused as well.
    if (fs::is_regular_file(file_path, ec) && fs::file_size(file_path, ec) > 0 &&
        first_line(file_path) != header)
        throw FileStorageError("cannot write " + file_path +
                               ": the file is headed for other columns");
    append_log_row(file_path, header, row, announced_as);
}

// The columns must be equally long: the first one sets the row count, and a shorter one would be
// read past its end. write_columns checks this beforehand.
std::string FileStorage::format_columns(const std::vector<std::vector<double>>& columns) {
    std::string out;
    if (columns.empty()) return out;
    const std::size_t rows = columns.front().size();
    // Room for 26 characters a value: sign, digit, point, 18 decimals and a four-character
    // exponent make 25, plus the blank or line end. It is an estimate, and the string grows if a
    // value needs more.
    out.reserve(rows * columns.size() * 26);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c) out += ' ';
            out += NumberFormat::sci18(columns[c][r]);
        }
        out += text_line_end();
    }
    return out;
}

void FileStorage::write_columns(const std::string& file_path,
                                const std::vector<std::vector<double>>& columns) {
    if (!columns.empty()) check_equal_lengths(file_path, columns);
    std::error_code ec;
    if (fs::exists(file_path, ec) && !fs::is_regular_file(file_path, ec)) {
        // A device or a pipe is written in place: renaming over it would replace it.
        append_bytes(file_path, format_columns(columns), "wb");
        return;
    }
    // A failure midway leaves the previous file (say, the last good calibration) as it was.
    replace_file(file_path, format_columns(columns));
}

// An older ".part" file is simply overwritten here, whereas create_file refuses to start when one
// exists.
void FileStorage::replace_file(const std::string& file_path, const std::string& bytes) {
    const std::string temp = file_path + ".part";
    std::error_code ec;
    try {
        append_bytes(temp, bytes, "wb");
    } catch (...) {
        // The removal reports into ec instead of throwing, so the original write error is the one
        // that reaches the caller.
        fs::remove(temp, ec);
        throw;
    }
    fs::rename(temp, file_path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw FileStorageError("cannot write " + file_path + ": " + ec.message());
    }
}

void FileStorage::create_file(const std::string& file_path, const std::string& bytes) {
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link whose target is gone still counts
    // as a taken name.
    if (fs::exists(fs::symlink_status(file_path, ec)))
        throw FileStorageError(file_path + " exists: not overwritten");
    const std::string temp = file_path + ".part";
    if (fs::exists(fs::symlink_status(temp, ec)))
        throw FileStorageError(temp + " exists: not overwritten");
    try {
        append_bytes(temp, bytes, "wb");
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
    // A hard link, unlike a rename, fails when the name is taken.
    fs::create_hard_link(temp, file_path, ec);
    // The outcome is kept before the clean-up, which uses its own error code so as not to
    // overwrite it. After a successful link the content has two names, and removing the temporary
    // one leaves file_path in place.
    const bool taken = ec == std::errc::file_exists;
    const std::string reason = ec.message();
    std::error_code ignored;
    fs::remove(temp, ignored);
    if (taken) throw FileStorageError(file_path + " exists: not overwritten");
    if (ec) throw FileStorageError("cannot write " + file_path + ": " + reason);
}

void FileStorage::TXT_sweeps_save(const std::string& filename, const std::string& path,
                                  const std::vector<double>& data_save1,
                                  const std::vector<double>& data_save2,
                                  const std::vector<double>& data_save3) {
    FileManager::create_dir(path);
    write_columns(FileManager::create_full_path(filename, Constants::txt_extension, path),
                  {data_save1, data_save2, data_save3});
}

std::vector<double> FileStorage::peak_frequencies_load(const std::string& file_path) {
    std::vector<std::size_t> lines;
    // lines runs parallel to rows and serves to name the offending line in the error message.
    const NumericTable::Rows rows =
        NumericTable::read_rows(file_path, NumericTable::Values::finite, &lines);
    std::vector<double> peaks;
    peaks.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double peak = rows[i].front();
        // The first row has nothing to be compared with. An equal value fails too: 5000000,
        // 15000000, 15000000 throws at the third row.
        if (!peaks.empty() && !(peak > peaks.back()))
            throw NumericTableError(file_path + ": line " + std::to_string(lines[i]) +
                                    ": peak frequency " + NumberFormat::round_trip(peak) +
                                    " Hz does not lie above the one before it (" +
                                    NumberFormat::round_trip(peaks.back()) + " Hz)");
        peaks.push_back(peak);
    }
    return peaks;
}

void FileStorage::peak_frequencies_save(const std::string& file_path,
                                        const std::vector<double>& amplitude_peaks,
                                        const std::vector<double>& phase_peaks) {
    write_columns(file_path, {amplitude_peaks, phase_peaks});
}

std::string FileStorage::csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // An inner quote gets a second one in front of it: a "b" becomes "a ""b""".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Takes one character per round and counts it once however long its output is, so an escaped text
// may come out longer than the limit.
std::string FileStorage::marker_text(const std::string& text) {
    std::string safe;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < marker_text_limit) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            safe += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
            // Skips just the one bad byte, so that valid text right after it is kept.
            i += 1;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            safe += '\n';
            i += 2;
        } else if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            safe += escaped;
            i += 1;
        } else {
            // Copies the whole sequence, so the cut at the limit cannot split a character.
            safe.append(text, i, length);
            i += length;
        }
        ++characters;
    }
    if (i < text.size()) {
        std::size_t left_out = 0;
        for (std::size_t k = i; k < text.size(); ++k) {
            const std::size_t length = utf8_sequence_length(text, k);
            // The loop's own ++k covers the first byte, so a three-byte character adds 2 here. An
            // invalid byte counts as one character.
            k += length > 1 ? length - 1 : 0;
            ++left_out;
        }
        safe += " [" + std::to_string(left_out) + " more characters left out]";
    }
    return safe;
}

// The text is cleaned and cut before it is quoted; the other way round, the cut could drop the
// closing quote.
std::string FileStorage::marker_row(const LocalTime& when, double relative_time,
                                    const std::string& text) {
    return date_and_time(when) + "," + NumberFormat::fixed_round_trip(relative_time, 2) + "," +
           csv_field(marker_text(text)) + "\r\n";
}

void FileStorage::markers_save(const std::string& filename, const std::string& path,
                               const LocalTime& when, double relative_time,
                               const std::string& text) {
    const std::string full =
        FileManager::create_full_path(filename, Constants::csv_extension, path);
    std::error_code ec;
    // Header and first row are joined into one write, so they are stored or taken back together.
    std::string bytes = fs::exists(full, ec) ? std::string() : std::string(markers_header);
    bytes += marker_row(when, relative_time, text);
    append_bytes(full, bytes, "ab");
}
