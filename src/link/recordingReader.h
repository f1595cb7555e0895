#pragma once
#include "link/exchangeRecorder.h"
#include "link/sessionManifest.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

// A recording that cannot be read as one: the message names the file and what is wrong.
class RecordingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One recorded exchange, as RawRecording wrote it.
struct RecordedExchange {
    std::uint64_t number = 0;  // from 1
    std::string command;
    std::string reply;
    ExchangeTimes times;
};

// Reads a raw recording (RawRecording) exchange by exchange, in order, holding one
// exchange at a time: its memory does not grow with the recording's length.
//
// Opening checks the whole directory first, so that a damaged recording is refused before
// anything is made of it: every file must belong to a recording (numbered pairs,
// "times.csv", "session.json", the copies the manifest names), the pairs must be
// numbered from 1 without a gap, each with its command, reply and times line. Every file is
// a regular file of the recording (no link is followed, no pipe or device opened) no
// larger than its kind can be (RecordingRules), so that reading is bounded. Only the
// last exchange may be torn (the program was killed while writing it): it is left out
// and `torn_last()` says why.
//
// A recording made before exchanges kept their times (pairs only: no "times.csv", no
// manifest) is read with times spread evenly between the modification times of its first
// and last command files; `has_times()` is false then.
class RecordingReader {
  public:
    // RecordingError for a missing, empty or damaged recording.
    explicit RecordingReader(std::string directory);

    const std::string& directory() const { return directory_; }
    // The manifest, nullopt for a recording without times.
    const std::optional<SessionManifest>& manifest() const { return manifest_; }
    bool has_times() const { return manifest_.has_value(); }
    // Whole exchanges in the recording.
    std::uint64_t exchanges() const { return exchanges_; }
    // Why the last exchange was left out, when it was.
    const std::optional<std::string>& torn_last() const { return torn_last_; }

    // The next whole exchange, from `first` on (see start_at); nullopt after the last.
    // RecordingError when a file cannot be read after all.
    std::optional<RecordedExchange> next();
    // The next call of next() reads exchange `first` (from 1): the exchanges before it
    // belong to earlier runs recorded into the same directory.
    void start_at(std::uint64_t first);

    // The path of a file of the recording, for messages.
    std::string path_of(const std::string& name) const;

  private:
    void scan();
    void check_times_file();
    void spread_file_times();
    ExchangeTimes read_times_line(std::uint64_t number);

    std::string directory_;
    std::optional<SessionManifest> manifest_;
    std::uint64_t exchanges_ = 0;
    std::optional<std::string> torn_last_;
    std::uint64_t next_ = 1;
    std::ifstream times_;
    std::uint64_t times_line_ = 0;  // lines of the times file read so far, header included
    // Old recordings: the stamp of the first exchange and the spacing, microseconds.
    std::int64_t first_stamp_us_ = 0;
    double spacing_us_ = 0.0;
};
