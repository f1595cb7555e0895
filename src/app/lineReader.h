#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Reads text lines from a file descriptor (standard input) on a thread of its own, so that
// the event loop never waits for input. A line ends at LF; its trailing CR LF or LF is
// stripped, and a last line without one counts once the input has ended. The end of the
// input only ends the reading.
//
// The reader never holds up the program's exit: it waits for input and for its own stop
// together (POSIX), so destroying it returns at once however long the input stays silent.
class LineReader {
  public:
    // `on_ready` is called on the reader thread whenever new lines can be taken; it must
    // only hand the news over (post to the event loop), never block.
    explicit LineReader(int fd = 0, std::function<void()> on_ready = nullptr);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The complete lines read since the last call, oldest first.
    std::vector<std::string> take();
    // Whether the input has ended (or could not be read); lines may still wait to be taken.
    bool ended() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
