#pragma once
#include "common/constants.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <optional>

class QAbstractButton;
class QLabel;
class QNetworkReply;

// Every text of the update check, in one place. Written by UpdateCheck::show:
//   lweb2 (information window)  connection state, lweb2_pattern with colour and state;
//   lweb3 (information window)  lweb3_caption followed by the update text;
//   console                     console_caption + state + " ".
struct WebTexts {
    static constexpr const char* online_colour = "#00c600";
    static constexpr const char* offline_colour = "#ff0000";
    static constexpr const char* online = "ONLINE";
    static constexpr const char* offline = "OFFLINE";
    static constexpr const char* offline_update = "Offline, unable to check";
    static constexpr const char* latest_installed = "last version installed!";
    static constexpr const char* version_available = "version {} available!";
    static constexpr const char* lweb2_pattern =
        "<font color=#0000ff > Checking your internet connection &nbsp;&nbsp;&nbsp;&nbsp;</font>"
        "<font size=4 color={}>{}</font>";
    static constexpr const char* lweb3_caption =
        "<font color=#0000ff > Software update status </font>";
    static constexpr const char* console_caption = "Checking your internet connection ";
};

// What the update check found.
struct WebInfo {
    // The update page was read and held a version table. A page without one tells as
    // little as no page at all, so it counts as offline.
    bool online = false;
    // Online only: as many texts as the version table has data cells, the first nine
    // being A1, A2, A3, B1, ... C3; the first is the latest version.
    QStringList webinfo;

    QString latest_version() const { return webinfo.value(0); }
    // Any listed version other than our own, older ones included, is offered.
    bool update_available() const;
    QString status() const;       // "ONLINE" / "OFFLINE"
    QString update_text() const;  // the text after lweb3's caption
    QString lweb2_text() const;
    QString lweb3_text() const;
};

// The start-up check of the maker's update page. It runs on the user-interface thread
// without blocking it: start() sends one request and finished() follows exactly once,
// with the answer, after success, failure or the time-out. The update page's content is
// read from the same response that proves the connection.
class UpdateCheck : public QObject {
    Q_OBJECT
  public:
    static constexpr int default_timeout_ms = 10000;
    // A news page is a few kilobytes; a larger answer is not the page we expect and would
    // only stall the windows while it is read.
    static constexpr qint64 max_page_bytes = 1 << 20;

    explicit UpdateCheck(QString site = default_site(), int timeout_ms = default_timeout_ms,
                         QObject* parent = nullptr);
    ~UpdateCheck() override;

    // The site a check goes to unless given one: the maker's. Test programs point it at a
    // local server before any window exists, so that no test ever reaches a real host.
    static QString default_site();
    static void set_default_site(const QString& site);

    void start();
    bool is_finished() const { return _finished; }
    const WebInfo& result() const { return _result; }
    // The answer of the check (WebInfo::online); false until it has finished.
    bool internet_on() const { return _result.online; }

    // Writes the result where the user sees it: both labels, the console line, and
    // enables the download button when another version is listed.
    static void show(const WebInfo& info, QLabel* lweb2, QLabel* lweb3, QAbstractButton* download);

    // The download address with `version` in the pattern's "{}". The version comes from a
    // web page, so it is percent-encoded: whatever it holds stays inside that one path
    // segment and cannot change host, path, query or fragment.
    static QUrl download_url(const QString& version,
                             const QString& pattern = QString::fromUtf8(Constants::web_download));

    // The version table of an update page: the first table whose text contains "1", with
    // the row labels "A", "B", "C" in its first column and the column labels "1", "2",
    // "3" in its first row. None when there is no such table or cell A1 is empty.
    static std::optional<QStringList> read_webinfo(const QString& html);

  signals:
    void finished();

  private:
    void _on_reply();
    void _finish(WebInfo result);

    QUrl _page;
    int _timeout_ms;
    QNetworkAccessManager _manager;
    QPointer<QNetworkReply> _reply;
    QTimer _timer;
    WebInfo _result;
    bool _finished = false;
};
