// Lines of standard input for the headless markers: read on a thread of their own, split
// at LF with the trailing CR LF stripped, and never in the way of the program's end.
#include "app/lineReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A pipe whose read end a LineReader reads; the test writes and closes the other end.
class Pipe {
  public:
    Pipe() {
        if (::pipe(fds_) != 0) throw std::runtime_error("no pipe");
    }
    ~Pipe() {
        close_write();
        ::close(fds_[0]);
    }
    int read_end() const { return fds_[0]; }
    void write(const std::string& bytes) {
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void close_write() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }

  private:
    int fds_[2] = {-1, -1};
};

// Counts the reader's news; waits (with a generous bound) until a condition holds.
class News {
  public:
    std::function<void()> callback() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    bool wait_for(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return done(); });
    }
    int count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(LineReader, SplitsAtLineFeedsWhateverTheChunksAndKeepsALastLineWithoutOne) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        Lines lines;
    } cases[] = {
        {"plain", {"buffer in\nrinse\n"}, {"buffer in", "rinse"}},
        {"crlf", {"buffer in\r\nrinse\r\n"}, {"buffer in", "rinse"}},
        {"split_chunks", {"buf", "fer in\r", "\nri", "nse"}, {"buffer in", "rinse"}},
        {"last_line_with_cr_only", {"one\ntwo\r"}, {"one", "two"}},
        {"empty_lines_stay", {"\n\r\na\n"}, {"", "", "a"}},
        {"inner_cr_stays", {"a\rb\n"}, {"a\rb"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        News news;
        LineReader reader(pipe.read_end(), news.callback());
        for (const std::string& chunk : c.chunks) pipe.write(chunk);
        pipe.close_write();
        ASSERT_TRUE(news.wait_for([&] { return reader.ended(); }));
        EXPECT_EQ(reader.take(), c.lines);
        EXPECT_TRUE(reader.take().empty()) << "taken once";
    }
}

TEST(LineReader, LinesArriveWhileTheInputStaysOpenAndStoppingNeverWaitsForInput) {
    Pipe pipe;
    News news;
    std::vector<std::string> taken;
    {
        LineReader reader(pipe.read_end(), news.callback());
        pipe.write("protein injected\n");
        ASSERT_TRUE(news.wait_for([&] {
            for (std::string& line : reader.take()) taken.push_back(line);
            return !taken.empty();
        }));
        EXPECT_FALSE(reader.ended());
        pipe.write("half a li");  // never completed
        // The destructor returns although the input neither ends nor completes its line.
    }
    EXPECT_EQ(taken, std::vector<std::string>{"protein injected"});
    EXPECT_GE(news.count(), 1);
}

TEST(LineReader, AnInputThatCannotBeReadCountsAsEnded) {
    // A descriptor that is not open (a freed low one would be taken again by the reader).
    const int closed = 1000;
    ASSERT_EQ(::fcntl(closed, F_GETFD), -1);
    News news;
    LineReader reader(closed, news.callback());
    ASSERT_TRUE(news.wait_for([&] { return reader.ended(); }));
    EXPECT_TRUE(reader.take().empty());
}

}  // namespace
