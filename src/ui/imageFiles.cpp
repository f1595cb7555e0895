#include "ui/imageFiles.h"

#include <QDir>

void ImageFiles::look_in(const std::vector<std::string>& installed) {
    // A relative entry is resolved at each lookup, so "." follows the working directory.
    QStringList paths{QStringLiteral(".")};
    for (const auto& dir : installed) paths << QString::fromStdString(dir);
    QDir::setSearchPaths(QString::fromLatin1(prefix), paths);
}
