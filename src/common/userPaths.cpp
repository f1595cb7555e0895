/*
 * Builds paths as text from Qt's standard locations and the program's own directory, without
 * creating them or checking that they exist.
 */
#include "common/userPaths.h"

#include "common/architecture.h"

#include <QDir>
#include <QStandardPaths>

#ifndef LUNARO_DATADIR_FROM_BINDIR
#define LUNARO_DATADIR_FROM_BINDIR "../share/lunaro"
#endif

std::string UserPaths::per_user_data_dir() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(QString::fromUtf8(data_dir_name)).toStdString();
}

std::string UserPaths::settings_file() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("lunaro/lunaro.conf")).toStdString();
}

std::vector<std::string> UserPaths::installed_data_dirs() {
    const QDir program(QString::fromStdString(Architecture::get_path()));
    // With get_path() giving /opt/x/bin, the default yields /opt/x/share/lunaro once cleanPath()
    // has folded the "..". An absolute definition is used unchanged.
    return {QDir::cleanPath(program.filePath(QStringLiteral(LUNARO_DATADIR_FROM_BINDIR)))
                .toStdString()};
}
