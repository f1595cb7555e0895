#pragma once
#include <optional>
#include <string>

// Paths of the files the program writes, and the directories they live in.
class FileManager {
  public:
    // Makes sure the directory exists, creating missing parents. True when it exists
    // afterwards. A file system failure (no permission, a file in the way) throws
    // std::filesystem::filesystem_error to the caller.
    static bool create_dir(const std::string& path);
    // "{name}.{ext}" without a path, "{path}{sep}{name}.{ext}" with one; nothing is
    // normalised (a trailing separator on the path gets a second one).
    static std::string create_full_path(const std::string& filename,
                                        const std::string& extension = "txt",
                                        const std::optional<std::string>& path = std::nullopt);
    // The same with an explicit separator (the rule above decides it from the system).
    static std::string create_full_path_with(char separator, const std::string& filename,
                                             const std::string& extension,
                                             const std::optional<std::string>& path);
    // True exactly when a regular file exists at that path.
    static bool file_exists(const std::string& filename);
};
