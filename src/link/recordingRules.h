#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// A file of a recording that cannot be read as one: not a regular file, larger than any
// such file can be, or unreadable. The message names the file and what is wrong.
class RecordingFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a recording may hold, and how its files are read. A recording comes from anywhere
// (a colleague's disk, a mail): every name read from it is checked against the form the
// recorder writes before it is used in a path, every file is opened only when it is a
// regular file of the recording itself (no link, pipe or device), and no read is larger
// than the largest file of its kind.
class RecordingRules {
  public:
    // The largest reply the device sends: a calibration section of 5001 points, a line of
    // two converter counts each, then the temperature line and the "s" that ends it. A
    // line of counts is far shorter than 64 bytes ("8191;4095\r\n"); 64 leaves room for
    // any form of line end and sign the device might use.
    static constexpr std::size_t reply_line_bytes = 64;
    static constexpr std::size_t largest_reply_bytes = (5001 + 2) * reply_line_bytes;
    // A command is three numbers: "4989500.0;4997500.0;16\n".
    static constexpr std::size_t largest_command_bytes = 256;
    // "n,stamp_us,monotonic_ns": three whole numbers of at most 20 characters each.
    static constexpr std::size_t times_line_bytes = 64;
    // The calibration copy: 50001 rows of three "%.18e" values (about 75 bytes a row).
    static constexpr std::size_t largest_copy_bytes = 16u * 1024u * 1024u;
    // The manifest: settings and the run's markers.
    static constexpr std::size_t largest_manifest_bytes = 16u * 1024u * 1024u;
    // Texts of the manifest: a port name may be a path; a marker is a typed line.
    static constexpr std::size_t largest_name_chars = 4096;
    static constexpr std::size_t largest_marker_chars = 4096;

    // "2019-May-03_14-22-05": the start stamp's own form ("%Y-%b-%d_%H-%M-%S", English
    // month), with every field in its range.
    static bool is_start_stamp(const std::string& text);
    // A resonance name of the overtone tables ("fundamental", "3th Overtone", ...).
    static bool is_overtone_name(const std::string& text);
    // The copies the recorder keeps: "Calibration_5MHz.txt" or "Calibration_10MHz.txt",
    // and "PeakFrequencies.txt".
    static bool is_calibration_copy(const std::string& name);
    static bool is_peak_frequencies_copy(const std::string& name);

    // The text as a message may show it: in quotes, characters that are not printable
    // ASCII as \xNN, cut after `chars` characters ("..." then), so that a hostile name
    // gives one short line.
    static std::string shown(const std::string& text, std::size_t chars = 40);

    // The whole file at `path`, when it is a regular file (a symbolic link is refused, not
    // followed) of at most `limit` bytes. RecordingFileError otherwise.
    static std::string read_file(const std::string& path, std::size_t limit);
    // The same checks without reading: the size of the regular file at `path`.
    static std::uint64_t regular_file_size(const std::string& path, std::size_t limit);
};
