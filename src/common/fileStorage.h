#pragma once
#include "common/localClock.h"

#include <stdexcept>
#include <string>
#include <vector>

// A data file could not be written (or its columns do not fit together); the message
// names the path and the reason. Derives from std::runtime_error, like the
// std::filesystem::filesystem_error a directory creation may raise, so that callers
// catch one type.
class FileStorageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writers of the program's data files. Every write either completes or throws: a row or
// a table is never lost silently.
class FileStorage {
  public:
    // Appends one row to the measurement log "{path}{S}{filename}.csv" (the directory must
    // exist). The first row of a new file is announced on the console and in the log and
    // comes after the header. Fields: local date, local time, relative time, temperature,
    // frequency (each rounded to 2 decimals) and dissipation.
    static void CSVsave(const std::string& filename, const std::string& path, double data_save0,
                        double data_save1, double data_save2, double data_save3);
    // The same row for a given local time: the instant the row's sample was taken, so
    // that a row written later, or again from a recording, carries its sample's own time.
    // `announced_as`: the path a new file is announced as, where a file written in a
    // staging directory will lie once moved into place; empty: the file's own path.
    static void CSVsave(const std::string& filename, const std::string& path, const LocalTime& when,
                        double data_save0, double data_save1, double data_save2, double data_save3,
                        const std::string& announced_as = {});

    // Writes three equally long columns to "{path}{S}{filename}.txt", creating the
    // directory first. Unequal lengths throw before anything is touched; an earlier file
    // of that name is replaced only once the new one is complete.
    static void TXT_sweeps_save(const std::string& filename, const std::string& path,
                                const std::vector<double>& data_save1,
                                const std::vector<double>& data_save2,
                                const std::vector<double>& data_save3);

    // The two-column peak-frequency file (amplitude peaks, phase peaks) at `file_path`.
    // Creates no directory: a missing calibration directory is the caller's failure.
    static void peak_frequencies_save(const std::string& file_path,
                                      const std::vector<double>& amplitude_peaks,
                                      const std::vector<double>& phase_peaks);

    // The amplitude-peak frequencies (first column) of the peak-frequency file at
    // `file_path`, as doubles, finite only. Each row stands for a harmonic by its place,
    // so the rows must rise strictly: a row out of order or repeated would give one
    // resonance the name and window of another. NumericTableError naming the file and
    // the line otherwise.
    static std::vector<double> peak_frequencies_load(const std::string& file_path);

    // The whole file at `file_path` becomes `bytes`: written beside it ("<path>.part") and
    // renamed over it, so a reader sees the old file or the new one, never half of one, and
    // a failure leaves the old one. FileStorageError naming the file when that fails.
    static void replace_file(const std::string& file_path, const std::string& bytes);
    // A new file at `file_path` holding `bytes`, written beside it first and then linked
    // into place only if nothing is there yet: an existing file is never overwritten, not
    // even one that appears while the bytes are written. FileStorageError naming the file
    // ("... exists: not overwritten", or why it could not be written); nothing is left
    // behind then.
    static void create_file(const std::string& file_path, const std::string& bytes);

    // Any number of equally long columns as a numeric text file at `file_path`, written
    // beside it first and then renamed over it. No directory is created.
    static void write_columns(const std::string& file_path,
                              const std::vector<std::vector<double>>& columns);

    // The numeric text form of the columns: "%.18e" values, one blank between them, the
    // system's line end after every row.
    static std::string format_columns(const std::vector<std::vector<double>>& columns);

    static constexpr const char* csv_header =
        "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r\n";
    // One measurement-log row, CR LF included.
    static std::string csv_row(const LocalTime& when, double relative_time, double temperature,
                               double frequency, double dissipation);

    // The marker file "{path}{S}{filename}.csv": one row per event the user or the run
    // marks (START, STOP, a reference, a typed note), appended at once. The text is made
    // safe first (marker_text) and quoted by the CSV rules where it needs it.
    static void markers_save(const std::string& filename, const std::string& path,
                             const LocalTime& when, double relative_time, const std::string& text);

    static constexpr const char* markers_header = "Date,Time,Relative_time,Text\r\n";
    // One marker row, CR LF included.
    static std::string marker_row(const LocalTime& when, double relative_time,
                                  const std::string& text);

    // A text as one CSV field: in double quotes, with inner quotes doubled, when it holds a
    // comma, a quote or a line break; as it is otherwise.
    static std::string csv_field(const std::string& text);

    // What a marker text becomes in the file: control characters other than line breaks
    // and tabs written as "\xNN", bytes that are not UTF-8 as U+FFFD, a CR LF pair as one
    // line break, and a text longer than marker_text_limit characters cut there with a
    // note of how many were left out. Never more than one row of the file.
    static std::string marker_text(const std::string& text);
    static constexpr std::size_t marker_text_limit = 1000;

    // Appends `row` to the CSV file at `file_path` (its directory must exist), following
    // the measurement log's rules: a new file is announced on the console and in the log and
    // gets `header` first. All or nothing: a file that begins with another header is refused
    // with FileStorageError and left as it is (its columns would be mislabelled), and a
    // failed write leaves no part of the row behind.
    // `announced_as` as for CSVsave.
    static void csv_append(const std::string& file_path, const std::string& header,
                           const std::string& row, const std::string& announced_as = {});

    // The Date and Time fields of a log row: "%Y-%m-%d" and "%H:%M:%S".
    static std::string csv_date(const LocalTime& when);
    static std::string csv_time(const LocalTime& when);

    // "\n", or "\r\n" on Windows.
    static const char* text_line_end();
};
