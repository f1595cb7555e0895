#pragma once
#include "link/exchangeRecorder.h"
#include "link/sessionManifest.h"

#include <cstdint>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// The directory of a raw recording could not be used (not creatable, not a directory, or
// already holding a recording that would be overwritten).
class RawRecordingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where exchange n of a recording lies: "000001.command" and "000001.reply" in the
// recording's directory, numbered from 1 in the order of the exchanges. Their times are
// lines of "times.csv": a header line "exchange,stamp_us,monotonic_ns", then one line
// "n,<stamp>,<monotonic>" per exchange in order (ExchangeTimes).
class RawRecordingFiles {
  public:
    static constexpr const char* times_file_name = "times.csv";
    static constexpr const char* times_header = "exchange,stamp_us,monotonic_ns";

    static std::string command_path(const std::string& directory, std::uint64_t number);
    static std::string reply_path(const std::string& directory, std::uint64_t number);
    static std::string times_path(const std::string& directory);
    // True when the directory holds any file of a recording.
    static bool holds_recording(const std::string& directory);
};

// Saves every exchange of the program's runs, command and reply, byte for byte as sent
// and received, so that a run can be examined later or replayed through the whole
// pipeline. Added to the program's run context (ExchangeRecorders), so that every run
// feeds it; record() runs on acquisition threads.
//
// A pair counts as recorded once its command file exists: the reply is written first, so
// that a recording cut short by a failure ends with complete pairs only. Its times line
// follows the command, appended and flushed at once, so a program killed at any moment
// leaves a recording whole up to its last complete exchange (at most the last one lacks
// its line). The first failed write ends the recording with one console warning; the run
// goes on, since the measurement itself must not depend on the recording.
//
// Every run that starts (begin_run) rewrites "session.json" (SessionManifest) for itself,
// with copies of the calibration files it reads, so the recording is re-analysed
// without the machine it was made on; event markers are added to it as they come. When the
// run has stored its last sample (end_run), the manifest says which exchange gave it, so
// that a re-analysis leaves out what the run recorded but did not use.
class RawRecording : public ExchangeRecorder {
  public:
    // Creates the directory when needed. RawRecordingError when it cannot be created or
    // already holds a recording: an earlier run's data is never overwritten.
    explicit RawRecording(std::string directory);

    void record(const std::string& command, const std::string& reply_bytes,
                const ExchangeTimes& times) override;
    void begin_run(const RunDescription& run) override;
    void end_run(const RunEnding& ending) override;
    // Kept in the manifest like a marker.
    void combined_change(const CombinedChange& change) override;
    // Adds the marker to the manifest of the run going on and writes it again; a
    // recording without a manifest yet keeps none.
    void add_marker(const SessionMarker& marker) override;

    const std::string& directory() const { return directory_; }
    // Pairs written completely so far.
    std::uint64_t recorded() const;
    bool failed() const;

  private:
    void write_pair(std::uint64_t number, const std::string& command, const std::string& reply);
    void append_times(std::uint64_t number, const ExchangeTimes& times);
    // Writes the manifest; a failure is one console warning, the exchanges go on.
    void write_manifest();

    std::string directory_;
    mutable std::mutex mutex_;
    std::uint64_t recorded_ = 0;
    bool failed_ = false;
    std::ofstream times_;
    std::optional<SessionManifest> manifest_;
    // The run that began last has not ended yet.
    bool run_open_ = false;
    // The time stamps of the run's latest exchanges, oldest first, with their numbers: the
    // last stored sample is one of the newest (a drain's worth), so a bounded window finds
    // it without keeping a long run's every stamp.
    std::deque<std::pair<std::int64_t, std::uint64_t>> recent_stamps_;
};
