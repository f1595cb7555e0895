#pragma once
#include <string>

// The secret a control client must send first on a shared machine: 32 random bytes from
// the system's generator, written as 64 hex digits to a file that only the user can read,
// "control-token" in the data directory. The file is made anew for every program run
// (removed first, then created exclusively with permissions 0600, never following a link),
// so no other user can have it open from before.
class ControlToken {
  public:
    static constexpr const char* file_name = "control-token";

    // Makes the token and its file; std::runtime_error naming the file when it cannot.
    ControlToken();
    // Removes the file.
    ~ControlToken();
    ControlToken(const ControlToken&) = delete;
    ControlToken& operator=(const ControlToken&) = delete;

    const std::string& path() const { return _path; }
    // Whether `line` is the token, compared in a time that does not depend on where they
    // differ.
    bool matches(const std::string& line) const;

  private:
    std::string _path;
    std::string _token;
};
