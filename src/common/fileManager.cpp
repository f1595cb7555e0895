/*
 * Joins file names with the system's separator and asks the file system about directories and
 * files; nothing is cached between calls.
 */
#include "common/fileManager.h"

#include "common/architecture.h"

#include <filesystem>

namespace fs = std::filesystem;

bool FileManager::create_dir(const std::string& path) {
    if (!fs::is_directory(path)) fs::create_directories(path);
    return fs::is_directory(path);
}

std::string FileManager::create_full_path_with(char separator, const std::string& filename,
                                               const std::string& extension,
                                               const std::optional<std::string>& path) {
    // No path and an empty path differ: an empty one still puts the separator in front of the
    // name.
    if (!path) return filename + "." + extension;
    return *path + separator + filename + "." + extension;
}

std::string FileManager::create_full_path(const std::string& filename, const std::string& extension,
                                          const std::optional<std::string>& path) {
    return create_full_path_with(Architecture::separator_for(Architecture::get_os()), filename,
                                 extension, path);
}

bool FileManager::file_exists(const std::string& filename) {
    if (filename.empty()) return false;
    std::error_code ec;
    // With the error_code overload a failed lookup returns false instead of throwing.
    return fs::is_regular_file(filename, ec);
}
