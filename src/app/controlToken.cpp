/*
 * Makes a random token, keeps it in a private file for as long as the object lives, and compares
 * clients' lines with it. The constructor writes the file and the destructor removes it.
 */
#include "app/controlToken.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string random_hex(std::size_t bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto b = static_cast<unsigned>(QRandomGenerator::system()->bounded(256));
        // High digit first: byte 167 gives 10 and 7, so "a7". Each byte yields two digits.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

void write_private(const std::string& path, const std::string& text) {
    const std::string failed = "cannot write the control token " + path + ": ";
#if !defined(_WIN32)
    // A missing file is fine. Any other failure ends here, as O_EXCL below would refuse a path
    // that still exists.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error(failed + std::strerror(errno));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) throw std::runtime_error(failed + std::strerror(errno));
    const std::string line = text + "\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    // Saved because close() may overwrite errno. A short write sets no errno and is reported as
    // EIO.
    const int write_errno = errno;
    if (::close(fd) != 0 || written != static_cast<ssize_t>(line.size())) {
        ::unlink(path.c_str());
        throw std::runtime_error(failed + std::strerror(written < 0 ? write_errno : EIO));
    }
#else
    QFile file(QString::fromStdString(path));
    file.remove();
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write((text + "\n").c_str()) < 0)
        throw std::runtime_error(failed + file.errorString().toStdString());
#endif
}

}  // namespace

ControlToken::ControlToken()
    : _path(QDir::current().absoluteFilePath(file_name).toStdString()), _token(random_hex(32)) {
    write_private(_path, _token);
}

ControlToken::~ControlToken() {
    QFile::remove(QString::fromStdString(_path));
}

bool ControlToken::matches(const std::string& line) const {
    // Starts at 1 for a wrong length and collects differing bits without an early exit; a short
    // line is compared as if padded with zeros.
    unsigned char differs = line.size() == _token.size() ? 0 : 1;
    for (std::size_t i = 0; i < _token.size(); ++i)
        differs |= static_cast<unsigned char>(_token[i] ^ (i < line.size() ? line[i] : 0));
    return differs == 0;
}
