#pragma once
#include "link/serialLink.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// How a replay has gone so far.
struct ReplayStatus {
    enum class End {
        none,       // replaying, or not begun
        exhausted,  // every recorded exchange has been replayed
        mismatch,   // the run asked for something else than the recording holds
    };
    End end = End::none;
    std::string reason;  // what ended it, for the user
};

// A replay's status shared between its link, which works on the acquisition thread, and
// the program, which decides on its own thread to end when the recording is used up.
class ReplayProgress {
  public:
    ReplayStatus get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return status_;
    }
    void set(ReplayStatus status) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = std::move(status);
    }

  private:
    mutable std::mutex mutex_;
    ReplayStatus status_;
};

// A device that answers from a raw recording (RawRecording): each command must be the
// next recorded command, and is answered with that exchange's recorded reply bytes, all
// at once. Reprocessing a recorded run through the same pipeline therefore gives the same
// values. Once the recording is used up, or a command differs from the recorded one,
// every further exchange fails as a link failure (SerialLinkError).
//
// A recorded reply without the terminator (an exchange that failed or was cut short in
// the recorded run) is delivered as it was and then fails as a link failure, as the
// original exchange failed, but at once rather than after the reply-wait bound.
class ReplayLink : public SerialLink {
  public:
    // `progress` receives the replay's status; open() starts it afresh.
    explicit ReplayLink(std::string directory, std::shared_ptr<ReplayProgress> progress =
                                                   std::make_shared<ReplayProgress>());

    void open() override;
    void close() override;
    bool is_open() const override;
    void write(const std::string& bytes) override;
    std::int64_t bytes_waiting() override;
    std::string read(std::int64_t count) override;
    void discard() override;
    void wait_for_input(int timeout_ms) override;
    // Nothing is on the way in a replay: what is pending is all there is.
    bool discard_until_quiet(const QuietWait& wait) override;

    // How this link's replay has gone so far.
    ReplayStatus status() const { return progress_->get(); }

  private:
    [[noreturn]] void end(ReplayStatus::End how, const std::string& reason);
    void check_open() const;
    std::string replayed_to_end() const;

    std::string directory_;
    std::shared_ptr<ReplayProgress> progress_;
    bool open_ = false;
    bool ended_ = false;
    std::uint64_t number_ = 0;  // of the last exchange written
    std::string pending_;       // reply bytes not yet read
    bool reply_incomplete_ = false;
    bool last_ = false;  // the exchange in progress is the recording's last
};
