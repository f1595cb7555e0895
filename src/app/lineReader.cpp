#include "app/lineReader.h"

#include <mutex>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#endif

struct LineReader::Shared {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool ended = false;
    std::function<void()> on_ready;
    int fd = 0;
#if !defined(_WIN32)
    int wake[2] = {-1, -1};  // written once by the destructor to end the wait
#endif
    std::string partial;  // reader thread only

    // Reader thread: complete lines out of the bytes read so far; the rest stays partial.
    void add_bytes(const char* bytes, std::size_t n, bool at_end) {
        partial.append(bytes, n);
        std::vector<std::string> complete;
        std::size_t start = 0;
        for (std::size_t lf; (lf = partial.find('\n', start)) != std::string::npos; start = lf + 1)
            complete.push_back(partial.substr(start, lf - start));
        partial.erase(0, start);
        if (at_end && !partial.empty()) complete.push_back(std::move(partial));
        if (at_end) partial.clear();
        for (std::string& line : complete)
            if (!line.empty() && line.back() == '\r') line.pop_back();
        std::function<void()> notify;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const bool news = !complete.empty() || at_end;
            for (std::string& line : complete) lines.push_back(std::move(line));
            if (at_end) ended = true;
            if (news) notify = on_ready;
        }
        if (notify) notify();
    }

    void run();
};

#if defined(_WIN32)

// Without a way to wait for the console and a stop together, the thread is left to the
// process's end: it only ever touches this shared state.
void LineReader::Shared::run() {
    char buffer[4096];
    for (;;) {
        const int n = ::_read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        add_bytes(buffer, std::size_t(n), false);
    }
    add_bytes(nullptr, 0, true);
}

LineReader::LineReader(int fd, std::function<void()> on_ready)
    : shared_(std::make_shared<Shared>()) {
    shared_->fd = fd;
    shared_->on_ready = std::move(on_ready);
    thread_ = std::thread([shared = shared_] { shared->run(); });
}

LineReader::~LineReader() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->on_ready = nullptr;
    }
    thread_.detach();
}

#else

void LineReader::Shared::run() {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) return;  // stopped: the lines so far are all there will be
        if (fds[0].revents & POLLNVAL) break;
        if (!fds[0].revents) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        add_bytes(buffer, std::size_t(n), false);
    }
    add_bytes(nullptr, 0, true);
}

LineReader::LineReader(int fd, std::function<void()> on_ready)
    : shared_(std::make_shared<Shared>()) {
    shared_->fd = fd;
    shared_->on_ready = std::move(on_ready);
    if (::pipe(shared_->wake) != 0) {
        // Without a way to stop the wait, no wait starts: the input counts as ended.
        shared_->ended = true;
        return;
    }
    for (int end : shared_->wake) ::fcntl(end, F_SETFD, ::fcntl(end, F_GETFD) | FD_CLOEXEC);
    thread_ = std::thread([shared = shared_] { shared->run(); });
}

LineReader::~LineReader() {
    if (thread_.joinable()) {
        const char byte = 1;
        const ssize_t ignored = ::write(shared_->wake[1], &byte, 1);
        (void)ignored;
        thread_.join();
    }
    for (int end : shared_->wake)
        if (end >= 0) ::close(end);
}

#endif

std::vector<std::string> LineReader::take() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<std::string> lines;
    lines.swap(shared_->lines);
    return lines;
}

bool LineReader::ended() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->ended;
}
