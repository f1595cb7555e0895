/*
 * Connects a DeviceSession to a pseudo-terminal whose other end a client opens like a serial port.
 * open() creates the pair and must succeed before serve(), whose loop moves reply bytes from the
 * session through outbox_ to the master side and command bytes back into the session. All of it
 * runs in the thread that calls serve(), and leaving the loop closes both ends and removes the
 * link. On systems without pseudo-terminals open() throws.
 */
#include "simulator/ptyDeviceServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#define LUNARO_HAS_PTY 1
#endif

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Poll interval while nothing is due: short enough to answer a command promptly.
constexpr int idle_poll_ms = 50;

}  // namespace

PtyDeviceServer::PtyDeviceServer(SimulatedInstrument& instrument)
    : instrument_(instrument), session_(instrument) {}

// Also covers an open() that threw halfway: the descriptors stored by then are closed here.
PtyDeviceServer::~PtyDeviceServer() {
    close_all();
}

#ifdef LUNARO_HAS_PTY

std::string PtyDeviceServer::open(const std::string& link_path) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) fail("posix_openpt");
    if (grantpt(master_) != 0) fail("grantpt");
    if (unlockpt(master_) != 0) fail("unlockpt");
    const char* name = ptsname(master_);
    if (!name) fail("ptsname");
    // Copied at once, since ptsname() returns a buffer that a later call may overwrite.
    const std::string path = name;
    // Held open although serve() does not use it: without any open slave, a client's disconnecting
    // would hang up the master.
    slave_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) fail("open " + path);

    // Raw: no echo, no line editing, no translation of CR and LF.
    termios tio{};
    if (tcgetattr(slave_, &tio) != 0) fail("tcgetattr");
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) fail("tcsetattr");
    // Non-blocking, so that a client that does not read cannot hold serve() inside write().
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");

    if (!link_path.empty()) {
        struct stat st {};
        // lstat looks at the link itself, so a stale link whose target is gone is found and
        // replaced too.
        if (lstat(link_path.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                throw std::runtime_error(link_path + " exists and is not a symbolic link");
            ::unlink(link_path.c_str());
        }
        if (::symlink(path.c_str(), link_path.c_str()) != 0) fail("symlink " + link_path);
        // Remembered only once the link is made, so close_all() removes no path that this object
        // did not create.
        link_path_ = link_path;
    }
    return path;
}

// May run twice, as after serve() and in the destructor: the path and descriptors are reset, and
// the second run finds nothing to do.
void PtyDeviceServer::close_all() {
    if (!link_path_.empty()) ::unlink(link_path_.c_str());
    link_path_.clear();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
}

// True means carry on, even with bytes left in outbox_ because the terminal is full; false means
// the terminal is lost.
bool PtyDeviceServer::flush_outbox() {
    while (!outbox_.empty()) {
        const ssize_t n = ::write(master_, outbox_.data(), outbox_.size());
        if (n > 0) {
            outbox_.erase(0, std::size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        return false;
    }
    return true;
}

void PtyDeviceServer::serve(const std::atomic<bool>& stop) {
    using Clock = DeviceSession::Clock;
    char buffer[4096];
    while (!stop.load() && master_ >= 0) {
        const auto now = Clock::now();
        outbox_ += session_.transmit(now);
        if (!flush_outbox()) break;

        int timeout_ms = idle_poll_ms;
        if (!outbox_.empty()) {
            // The poll below watches for input only, so room for the leftover bytes is found by
            // trying again soon.
            timeout_ms = 1;
        } else {
            const auto next = session_.next_transmission(now);
            if (next != Clock::time_point::max()) {
                // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the byte is
                // due. The clamp to 50 ms keeps the stop flag looked at during a long wait.
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
                timeout_ms = static_cast<int>(std::clamp<long long>(wait, 0, idle_poll_ms));
            }
        }
        pollfd pfd{master_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            // replies() counts answers queued, not fully sent. With a limit of 1, the first input
            // after the first command closes the terminal unanswered.
            if (n > 0 && vanish_after_ > 0 && session_.replies() >= vanish_after_) {
                instrument_.set_port_present(false);
                break;
            }
            if (n > 0) session_.receive(std::string(buffer, std::size_t(n)), Clock::now());
        }
    }
    close_all();
}

#else

std::string PtyDeviceServer::open(const std::string&) {
    throw std::runtime_error("pseudo-terminals are not available on this system");
}
void PtyDeviceServer::close_all() {}
bool PtyDeviceServer::flush_outbox() {
    return false;
}
void PtyDeviceServer::serve(const std::atomic<bool>&) {}

#endif
