/*
 * Plays a recording back as if it were the device. After open(), write() compares the command with
 * the next recorded one and loads that exchange's whole reply into pending_, which bytes_waiting()
 * and read() then hand out. Running out of exchanges or meeting a different command goes through
 * end(), which stores the reason in the shared progress and throws; from then on write() fails
 * with that reason until open() starts again at exchange 1.
 */
#include "link/replayLink.h"

#include "link/rawRecording.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// An empty file gives an empty string, so nullopt always means that the file could not be opened
// or read.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

ReplayLink::ReplayLink(std::string directory, std::shared_ptr<ReplayProgress> progress)
    : directory_(std::move(directory)), progress_(std::move(progress)) {}

// Looking for the first command here makes a directory without a recording fail at once, instead
// of counting as used up at the first write.
void ReplayLink::open() {
    if (!fs::is_regular_file(RawRecordingFiles::command_path(directory_, 1)))
        throw SerialLinkError("no recording in " + directory_);
    open_ = true;
    ended_ = false;
    number_ = 0;
    pending_.clear();
    reply_incomplete_ = false;
    progress_->set({});
}

void ReplayLink::close() {
    open_ = false;
    pending_.clear();
}

bool ReplayLink::is_open() const {
    return open_;
}

void ReplayLink::check_open() const {
    if (!open_) throw SerialLinkError("replay link is not open");
}

// The status is stored before the throw, so a thread polling the progress can see the end however
// the caller treats the exception.
void ReplayLink::end(ReplayStatus::End how, const std::string& reason) {
    ended_ = true;
    pending_.clear();
    progress_->set({how, reason});
    throw SerialLinkError(reason);
}

std::string ReplayLink::replayed_to_end() const {
    return "the recording in " + directory_ + " is replayed to its end (" +
           std::to_string(number_) + " exchanges)";
}

void ReplayLink::write(const std::string& bytes) {
    check_open();
    if (ended_) throw SerialLinkError(status().reason);
    pending_.clear();
    reply_incomplete_ = false;
    const std::uint64_t number = number_ + 1;
    const auto command = read_file(RawRecordingFiles::command_path(directory_, number));
    if (!command) end(ReplayStatus::End::exhausted, replayed_to_end());
    if (*command != bytes)
        end(ReplayStatus::End::mismatch, "exchange " + std::to_string(number) +
                                             " asks for another sweep than the recording in " +
                                             directory_ + " holds");
    const auto reply = read_file(RawRecordingFiles::reply_path(directory_, number));
    if (!reply)
        end(ReplayStatus::End::mismatch,
            "the reply of exchange " + std::to_string(number) + " is missing from " + directory_);
    // The count moves on only when both files were read, so a refused exchange is not counted in
    // replayed_to_end().
    number_ = number;
    pending_ = *reply;
    // An 's' anywhere in the reply counts as its terminator.
    reply_incomplete_ = pending_.find('s') == std::string::npos;
    last_ = !fs::exists(RawRecordingFiles::command_path(directory_, number + 1));
}

std::int64_t ReplayLink::bytes_waiting() {
    check_open();
    // The failure waits until the caller has taken every recorded byte. The flag is cleared first,
    // so it is reported once; if more exchanges follow, the next write() can go on with them.
    if (pending_.empty() && reply_incomplete_) {
        reply_incomplete_ = false;
        const std::string reason =
            "recorded reply " + std::to_string(number_) + " ended without its terminator";
        // A cut-short last exchange is where the recorded run stopped: nothing follows.
        if (last_) end(ReplayStatus::End::exhausted, replayed_to_end());
        throw SerialLinkError(reason);
    }
    return static_cast<std::int64_t>(pending_.size());
}

std::string ReplayLink::read(std::int64_t count) {
    check_open();
    // A negative count becomes 0 and a large one is cut to what is pending: asking for 10 with 4
    // left gives 4.
    const std::size_t n =
        std::min(pending_.size(), static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    std::string bytes = pending_.substr(0, n);
    pending_.erase(0, n);
    return bytes;
}

void ReplayLink::discard() {
    check_open();
    pending_.clear();
}

bool ReplayLink::discard_until_quiet(const QuietWait& /*wait*/) {
    discard();
    return true;
}

// The whole reply is pending as soon as its command is written, so there is never
// anything to wait for.
void ReplayLink::wait_for_input(int /*timeout_ms*/) {}
