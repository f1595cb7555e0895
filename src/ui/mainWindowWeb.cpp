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
        _internet_connected = info.online;
        if (info.online) _webinfo = info.webinfo;
        UpdateCheck::show(info, InfoWin.ui3.lweb2, InfoWin.ui3.lweb3, InfoWin.ui3.pButton_Download);
    });
    _update_check->start();
}

void MainWindow::start_download() {
    // Enabled only after a check that listed another version, so _webinfo is there; an
    // empty list opens nothing rather than a malformed address.
    if (_webinfo.isEmpty()) return;
    QDesktopServices::openUrl(UpdateCheck::download_url(_webinfo.front()));
}

void MainWindow::_open_link(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}
