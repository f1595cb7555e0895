#pragma once
#include <string>
#include <vector>

// Where the program finds the user's places and its own installed files. Every answer
// follows the freedesktop conventions (XDG_CONFIG_HOME, the user's documents directory
// from user-dirs.dirs), so tests and packaging point them elsewhere through the
// environment, never through the program.
class UserPaths {
  public:
    // The name of the per-user data directory inside the documents directory.
    static constexpr const char* data_dir_name = "Lunaro K-5";

    // The documents directory (XDG_DOCUMENTS_DIR, else $HOME/Documents) followed by
    // "Lunaro K-5": where a run started from the desktop menu writes its files.
    static std::string per_user_data_dir();
    // The one settings file: $XDG_CONFIG_HOME/lunaro/lunaro.conf, by default
    // ~/.config/lunaro/lunaro.conf.
    static std::string settings_file();
    // The installed data directories that hold the program's images: share/lunaro beside
    // the program's bin/, found from where the program is rather than from the install
    // prefix, so that an unpacked or relocated tree finds its own files.
    static std::vector<std::string> installed_data_dirs();
};
