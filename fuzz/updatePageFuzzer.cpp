// Any page as the answer of the update check: read with Qt's HTML importer into tables,
// the version table picked out, and the download address built from the latest version.
// The version comes from the web, so whatever it holds must stay inside its one path
// segment of the download address (scheme, host, the rest of the path, query and
// fragment are the program's own), and it shows in the update label as plain text.
#include "fuzzCheck.h"
#include "ui/htmlTable.h"
#include "ui/updateCheck.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The rich-text importer needs a GUI application for its fonts; no display is used.
    // It lives as long as the process: tearing the offscreen platform down at exit loses
    // Qt's own screen objects, which is no finding of ours.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A news page is a few kilobytes; the update check refuses far larger answers, and
    // the importer's cost grows with the page, not with anything of ours.
    if (size > 64 * 1024) return 0;
    const QString html =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    for (const HtmlTable::Grid& grid : HtmlTable::read_all(html)) {
        for (const QStringList& row : grid) {
            FUZZ_CHECK(row.size() == grid.front().size(), "every row of a table equally long");
            for (const QString& cell : row)
                FUZZ_CHECK(!cell.contains(QChar(0xfdd0)) && !cell.contains(QChar(0xfdd1)),
                           "no frame markers of Qt's text document in a cell's text");
        }
        (void)HtmlTable::text(grid);
    }

    const auto webinfo = UpdateCheck::read_webinfo(html);
    if (!webinfo) return 0;
    FUZZ_CHECK(webinfo->size() >= 9, "the nine cells A1 ... C3 at least");
    FUZZ_CHECK(!webinfo->front().isEmpty(), "a latest version");

    WebInfo info;
    info.online = true;
    info.webinfo = *webinfo;
    if (info.update_available()) {
        // The label is rich text: the version must show as the page wrote it, never as
        // markup of its own.
        QTextDocument label;
        label.setHtml(info.lweb3_text());
        const bool shown =
            label.toPlainText().simplified().contains(info.latest_version().simplified());
        if (!shown)
            std::fprintf(stderr, "version [%s]\nlabel   [%s]\n", qPrintable(info.latest_version()),
                         qPrintable(label.toPlainText()));
        FUZZ_CHECK(shown, "the update label shows the version as written");
    }

    const QString pattern = QString::fromUtf8(Constants::web_download);
    const QUrl ours = UpdateCheck::download_url(QStringLiteral("1"), pattern);
    const QUrl url = UpdateCheck::download_url(info.latest_version(), pattern);
    FUZZ_CHECK(url.isValid(), "the download address is a valid URL");
    FUZZ_CHECK(url.scheme() == ours.scheme() && url.host() == ours.host() &&
                   url.port() == ours.port() && url.userInfo() == ours.userInfo(),
               "the version cannot move the download to another site");
    FUZZ_CHECK(!url.hasQuery() && !url.hasFragment(), "the version adds no query or fragment");
    const QString path = url.path(QUrl::FullyEncoded);
    const QString prefix = ours.path(QUrl::FullyEncoded).section(QLatin1Char('/'), 0, -2) + '/';
    FUZZ_CHECK(
        path.startsWith(prefix) && path.count(QLatin1Char('/')) == prefix.count(QLatin1Char('/')),
        "the version stays inside its own path segment");
    return 0;
}
