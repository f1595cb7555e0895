#pragma once
#include <optional>
#include <stdexcept>
#include <string>

// The data directory could not be made the working directory; the message names the
// directory and the reason.
class DataDirectoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where a run writes its files. Every data file of the program (the log and the
// measurement logs in logged_data/, the calibration in Lunaro/) is relative to the working
// directory, which is what a run from a terminal wants. A start from the desktop menu has
// no meaningful working directory (the home directory, or even /), so it works in a
// per-user data directory instead; --data-dir names any other.
class DataDirectory {
  public:
    // The directory to work in, or nullopt to stay in the working directory.
    static std::optional<std::string> choose(const std::optional<std::string>& data_dir,
                                             bool desktop);
    // Creates the directory with its missing parents and makes it the working directory,
    // before the log exists, so that every file of the run lands there. Returns its
    // absolute path. DataDirectoryError when it cannot be created or entered.
    static std::string enter(const std::string& dir);
};
