#pragma once
#include <string>

enum class OSType { unknown = 0, linux = 1, macosx = 2, windows = 3 };

// Questions about the system the program runs on. Stateless.
class Architecture {
  public:
    static OSType get_os();
    // Decides by the words the description contains, in this order: "Linux", "Windows",
    // "Darwin" (case-sensitive); none of them gives unknown.
    static OSType os_from_description(const std::string& description);
    // One line: system name, release, machine and further details joined by hyphens,
    // e.g. "Linux-6.1.0-18-amd64-x86_64-with-glibc2.36".
    static std::string get_os_name();
    // The directory that holds the program.
    static std::string get_path();
    // The Qt runtime the program runs on, "major.minor.micro".
    static std::string get_runtime_version();
    static bool is_runtime_version(int major, int minor = 0);
    // The component-wise test on a given version (each part compared on its own).
    static bool version_at_least(int run_major, int run_minor, int major, int minor);
    // "/" on Linux and macOS, a backslash elsewhere.
    static char separator_for(OSType os);
};
