/*
 * Describes the system, the program's directory and the Qt runtime. The system's name is built
 * once per process and kept; its type is then found by searching that text, so the words put into
 * the name must stay those that os_from_description() looks for. Each other query works its answer
 * out anew on every call.
 */
#include "common/architecture.h"

#include <QSysInfo>
#include <QVersionNumber>
#include <QtGlobal>

#include <filesystem>

#if defined(Q_OS_UNIX)
#include <sys/utsname.h>
#endif
#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

OSType Architecture::os_from_description(const std::string& description) {
    if (description.find("Linux") != std::string::npos) return OSType::linux;
    if (description.find("Windows") != std::string::npos) return OSType::windows;
    if (description.find("Darwin") != std::string::npos) return OSType::macosx;
    return OSType::unknown;
}

OSType Architecture::get_os() {
    // Worked out at the first call; initialising a local static is thread-safe in C++11 and later.
    static const OSType os = os_from_description(get_os_name());
    return os;
}

std::string Architecture::get_os_name() {
    static const std::string name = [] {
#if defined(Q_OS_WIN)
        return "Windows-" + QSysInfo::productVersion().toStdString() + "-" +
               QSysInfo::kernelVersion().toStdString() + "-" +
               QSysInfo::currentCpuArchitecture().toStdString();
#elif defined(Q_OS_UNIX)
        struct utsname u {};
        // Without uname's details, Qt's kernel type alone serves as the name.
        if (uname(&u) != 0) return QSysInfo::kernelType().toStdString();
        std::string text = std::string(u.sysname) + "-" + u.release + "-" + u.machine;
#if defined(__GLIBC__)
        text += std::string("-with-glibc") + gnu_get_libc_version();
#endif
        return text;
#else
        return QSysInfo::kernelType().toStdString() + "-" + QSysInfo::kernelVersion().toStdString();
#endif
    }();
    return name;
}

std::string Architecture::get_path() {
    std::error_code ec;
#if defined(Q_OS_LINUX)
    // On Linux this link leads to the running executable, so the result does not depend on the
    // working directory.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().string();
#endif
    // Used when the link cannot be read, and on other systems. The error-code form does not throw;
    // "." is the last resort.
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

std::string Architecture::get_runtime_version() {
    // qVersion() tells the version of the Qt library loaded at run time, which can differ from the
    // one compiled against.
    const auto v = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    return std::to_string(v.majorVersion()) + "." + std::to_string(v.minorVersion()) + "." +
           std::to_string(v.microVersion());
}

bool Architecture::version_at_least(int run_major, int run_minor, int major, int minor) {
    return run_major >= major && run_minor >= minor;
}

bool Architecture::is_runtime_version(int major, int minor) {
    const auto v = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    return version_at_least(v.majorVersion(), v.minorVersion(), major, minor);
}

char Architecture::separator_for(OSType os) {
    return (os == OSType::linux || os == OSType::macosx) ? '/' : '\\';
}
