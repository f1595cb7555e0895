/*
 * Settles which directory a run works in, an explicit one before the per-user one, and moves the
 * whole process there, turning filesystem error codes into DataDirectoryError.
 */
#include "app/dataDirectory.h"

#include "common/userPaths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::optional<std::string> DataDirectory::choose(const std::optional<std::string>& data_dir,
                                                 bool desktop) {
    if (data_dir) return data_dir;
    if (desktop) return UserPaths::per_user_data_dir();
    return std::nullopt;
}

std::string DataDirectory::enter(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) fs::create_directories(dir, ec);
    if (!ec && !fs::is_directory(dir, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw DataDirectoryError("cannot create directory " + dir + ": " + ec.message());
    fs::current_path(dir, ec);
    if (ec) throw DataDirectoryError("cannot enter directory " + dir + ": " + ec.message());
    const fs::path absolute = fs::current_path(ec);
    // The process has already moved by now, so failing to read the absolute name is no error; the
    // name as given is returned.
    return ec ? dir : absolute.string();
}
