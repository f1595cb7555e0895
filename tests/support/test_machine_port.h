#pragma once
// A port that this machine's own port listing finds as a K-5 candidate: a symbolic link
// /dev/ttyACM<unique> to a pseudo-terminal, which QtSerialPort would open like a real
// device. Removed when the object goes, so it is there only while a test needs it.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class MachinePort {
  public:
    MachinePort() {
        remove_left_by_ended_tests();
        static std::atomic<int> made{0};
        const std::string path = std::string("/dev/") + prefix + std::to_string(::getpid()) + "x" +
                                 std::to_string(made++);
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            why_not_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
            return;
        }
        const char* terminal = ::ptsname(master_);
        if (!terminal || ::symlink(terminal, path.c_str()) != 0) {
            why_not_ = "cannot create " + path + ": " + std::strerror(errno);
            return;
        }
        path_ = path;
    }
    ~MachinePort() {
        if (!path_.empty()) ::unlink(path_.c_str());
        if (master_ >= 0) ::close(master_);
    }
    MachinePort(const MachinePort&) = delete;
    MachinePort& operator=(const MachinePort&) = delete;

    bool present() const { return !path_.empty(); }
    // The device name ("/dev/ttyACM..."), empty when it could not be made.
    const std::string& path() const { return path_; }
    // Why it could not be made (/dev not writable, no pseudo-terminals).
    const std::string& why_not() const { return why_not_; }

  private:
    static constexpr const char* prefix = "ttyACMlunaro";

    // A test program that was killed leaves its links behind; the next test's port listing
    // would offer them. Those whose program is gone are removed.
    static void remove_left_by_ended_tests() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const long pid = std::strtol(name.c_str() + std::strlen(prefix), nullptr, 10);
            if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                ::unlink(entry.path().c_str());
        }
    }

    int master_ = -1;
    std::string path_;
    std::string why_not_;
};

}  // namespace testsupport
