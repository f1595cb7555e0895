#include "ui/mainWindow.h"

#include "ui/updateCheck.h"

#include <QDesktopServices>

// The start-up update check and the addresses opened from the windows. The check runs
// without blocking the windows; until it has finished, lweb2 and lweb3 keep their
// initial texts and the download button stays disabled.

void MainWindow::UpdateCheckDeleter::operator()(UpdateCheck* check) const {
    delete check;
}

void MainWindow::get_web_info() {
    _update_check.reset(new UpdateCheck());
    connect(_update_check.get(), &UpdateCheck::finished, this, [this] {
        const WebInfo& info = _update_check->result();
        UpdateCheck::show(info, InfoWin.ui3.lweb2, InfoWin.ui3.lweb3, InfoWin.ui3.pButton_Download);
    });
    _update_check->start();
}

void MainWindow::start_download() {
    // Enabled only after a check that listed another version, so the list is there; an
    // unfinished check or an empty list opens nothing rather than a malformed address.
    if (!_update_check || !_update_check->is_finished()) return;
    const QStringList& versions = _update_check->result().webinfo;
    if (versions.isEmpty()) return;
    QDesktopServices::openUrl(UpdateCheck::download_url(versions.front()));
}

void MainWindow::_open_link(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}
