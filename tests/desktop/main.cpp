// The windows under a real X server, with or without a window manager: the program that
// users run draws its windows into a desktop's frames, which the offscreen platform of the
// other window tests has none of. This program starts its own virtual X server (Xvfb) of
// the screen size given, and openbox on it when asked, and ends both when it ends.
//
//   test_desktop --screen 1366x768 --wm openbox|none [gtest options]
//
// Without Xvfb, or without openbox when it is asked for, it says so and exits with 77,
// which ctest counts as skipped.
#include "desktopFixture.h"
#include "ui/imageFiles.h"
#include "ui/updateCheck.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int skipped = 77;

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    for (const QString& dir : QString(path).split(':', Qt::SkipEmptyParts))
        if (access((dir + "/" + QString::fromStdString(program)).toLocal8Bit().constData(), X_OK) ==
            0)
            return true;
    return false;
}

// Starts a program of ours in its own process; its output goes nowhere.
pid_t spawn(const std::vector<std::string>& args, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) close(fd);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void end(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Xvfb writes the display number it took to the given descriptor once it accepts clients.
std::string start_x_server(const std::string& screen, pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen + "x24",
                 "-nolisten", "tcp"},
                fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

}  // namespace

int main(int argc, char** argv) {
    std::string screen = "1366x768";
    std::string wm = "openbox";
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--screen") && i + 1 < argc)
            screen = argv[++i];
        else if (!std::strcmp(argv[i], "--wm") && i + 1 < argc)
            wm = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());
    ::testing::InitGoogleTest(&rest_count, rest.data());
    if (!on_path("Xvfb")) {
        std::printf("Xvfb is not installed: the desktop tests are skipped\n");
        return skipped;
    }
    if (wm == "openbox" && !on_path("openbox")) {
        std::printf(
            "openbox is not installed: the desktop tests under a window manager are "
            "skipped (scripts/setup installs it)\n");
        return skipped;
    }
    pid_t server = 0;
    const std::string display = start_x_server(screen, server);
    if (display.empty()) {
        std::printf("Xvfb did not start\n");
        end(server);
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    pid_t manager = 0;
    if (wm == "openbox") manager = spawn({"openbox", "--sm-disable"});

    int status = 1;
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        int qt_argc = 1;
        QApplication app(qt_argc, argv);
        DesktopFixture::window_manager = wm == "openbox";
        UpdateCheck::set_default_site("http://127.0.0.1:9");
        ImageFiles::look_in({QDir(LUNARO_SOURCE_DIR "/assets").absolutePath().toStdString()});
        if (!DesktopFixture::wait_for_desktop()) {
            std::printf("the window manager did not frame a window\n");
        } else {
            status = RUN_ALL_TESTS();
        }
    }
    end(manager);
    end(server);
    return status;
}
