#include "link/rawRecording.h"

#include "common/console.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Exchanges whose time stamps are kept to find the last stored sample's: far more than a
// run publishes between two drains.
constexpr std::size_t recent_stamps_kept = 65536;

constexpr const char* command_extension = ".command";
constexpr const char* reply_extension = ".reply";

// At least six digits, so that a listing sorted by name is in exchange order for any
// recording of fewer than a million exchanges.
std::string numbered(std::uint64_t number, const char* extension) {
    std::string digits = std::to_string(number);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return digits + extension;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Binary mode: the bytes go to the file without any line-end translation.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string RawRecordingFiles::command_path(const std::string& directory, std::uint64_t number) {
    return (fs::path(directory) / numbered(number, command_extension)).string();
}

std::string RawRecordingFiles::reply_path(const std::string& directory, std::uint64_t number) {
    return (fs::path(directory) / numbered(number, reply_extension)).string();
}

std::string RawRecordingFiles::times_path(const std::string& directory) {
    return (fs::path(directory) / times_file_name).string();
}

bool RawRecordingFiles::holds_recording(const std::string& directory) {
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (ends_with(name, command_extension) || ends_with(name, reply_extension) ||
            name == RawRecordingFiles::times_file_name || name == SessionManifest::file_name)
            return true;
    }
    return false;
}

RawRecording::RawRecording(std::string directory) : directory_(std::move(directory)) {
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error || !fs::is_directory(directory_))
        throw RawRecordingError("cannot create directory " + directory_ +
                                (error ? ": " + error.message() : ": not a directory"));
    if (RawRecordingFiles::holds_recording(directory_))
        throw RawRecordingError("directory " + directory_ +
                                " already holds a recording, which would be overwritten");
}

void RawRecording::record(const std::string& command, const std::string& reply_bytes,
                          const ExchangeTimes& times) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    const std::uint64_t number = recorded_ + 1;
    try {
        write_pair(number, command, reply_bytes);
        append_times(number, times);
        recorded_ = number;
        if (run_open_) {
            recent_stamps_.emplace_back(times.stamp_us, number);
            if (recent_stamps_.size() > recent_stamps_kept) recent_stamps_.pop_front();
        }
    } catch (const std::exception& e) {
        failed_ = true;
        // Console only: this runs on the acquisition thread, which does not log.
        Console::line("Warning: raw recording stopped after " + std::to_string(recorded_) +
                      " exchanges, the run goes on without it: " + e.what());
    }
}

void RawRecording::write_pair(std::uint64_t number, const std::string& command,
                              const std::string& reply) {
    const fs::path command_file = RawRecordingFiles::command_path(directory_, number);
    write_file(RawRecordingFiles::reply_path(directory_, number), reply);
    try {
        write_file(command_file, command);
    } catch (...) {
        // A half-written command would make the pair look recorded.
        std::error_code ignored;
        fs::remove(command_file, ignored);
        throw;
    }
}

void RawRecording::append_times(std::uint64_t number, const ExchangeTimes& times) {
    const std::string path = RawRecordingFiles::times_path(directory_);
    if (!times_.is_open()) {
        times_.open(path, std::ios::binary | std::ios::app);
        if (!times_) throw std::runtime_error("cannot open " + path);
        times_ << RawRecordingFiles::times_header << '\n';
    }
    // Flushed line by line: what the program has recorded is on disk even if it is
    // killed before the next exchange.
    times_ << number << ',' << times.stamp_us << ',' << times.monotonic_ns << '\n';
    times_.flush();
    if (!times_) throw std::runtime_error("cannot write " + path);
}

void RawRecording::begin_run(const RunDescription& run) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    SessionManifest manifest = run.manifest;
    manifest.first_exchange = static_cast<std::int64_t>(recorded_ + 1);
    manifest.calibration_file.clear();
    manifest.peak_frequencies_file.clear();
    manifest.markers.clear();
    manifest.combined_changes.clear();
    manifest.last_exchange.reset();
    run_open_ = true;
    recent_stamps_.clear();
    try {
        // Copies, so that the recording is re-analysed with the files it was made with,
        // whatever the user has calibrated since.
        const auto keep = [this](const std::string& from, std::string& name) {
            if (from.empty()) return;
            name = fs::path(from).filename().string();
            fs::copy_file(from, fs::path(directory_) / name, fs::copy_options::overwrite_existing);
        };
        keep(run.calibration_path, manifest.calibration_file);
        keep(run.peak_frequencies_path, manifest.peak_frequencies_file);
    } catch (const std::exception& e) {
        Console::line(std::string("Warning: raw recording keeps no copy of the calibration: ") +
                      e.what());
        manifest.calibration_file.clear();
        manifest.peak_frequencies_file.clear();
    }
    manifest_ = std::move(manifest);
    write_manifest();
}

void RawRecording::end_run(const RunEnding& ending) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!manifest_ || !run_open_) return;
    run_open_ = false;
    std::optional<std::int64_t> last;
    if (!ending.last_stored_stamp_us) {
        last = manifest_->first_exchange - 1;  // no exchange gave a row
    } else {
        for (auto it = recent_stamps_.rbegin(); it != recent_stamps_.rend(); ++it)
            if (it->first == *ending.last_stored_stamp_us) {
                last = static_cast<std::int64_t>(it->second);
                break;
            }
    }
    recent_stamps_.clear();
    // Not found (a recording that stopped early): the manifest says nothing, as for a run
    // that was killed, and a re-analysis takes every whole exchange.
    if (!last) return;
    manifest_->last_exchange = last;
    write_manifest();
}

void RawRecording::add_marker(const SessionMarker& marker) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!manifest_) return;
    manifest_->markers.push_back(marker);
    write_manifest();
}

void RawRecording::combined_change(const CombinedChange& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!manifest_) return;
    manifest_->combined_changes.push_back(change);
    write_manifest();
}

void RawRecording::write_manifest() {
    try {
        manifest_->write(directory_);
    } catch (const std::exception& e) {
        Console::line(std::string("Warning: raw recording keeps no manifest: ") + e.what());
    }
}

std::uint64_t RawRecording::recorded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recorded_;
}

bool RawRecording::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}
