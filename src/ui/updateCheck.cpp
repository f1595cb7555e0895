/*
 * Fetches a web page once, reads a version table from it and shows the outcome in two labels and a
 * download button. start() sends the request; completion, timeout and an oversized answer all end
 * in _on_reply(), which stores a WebInfo through _finish() and emits finished(). A result is
 * online only if the page arrived whole and its table could be read.
 */
#include "ui/updateCheck.h"

#include "common/console.h"
#include "ui/htmlTable.h"

#include <QAbstractButton>
#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Each value replaces the first "{}" still present, so order matters. Surplus values are dropped,
// and surplus placeholders stay in the text.
QString fill(QString pattern, const QStringList& values) {
    for (const QString& value : values) {
        const int at = pattern.indexOf(QLatin1String("{}"));
        if (at < 0) break;
        pattern.replace(at, 2, value);
    }
    return pattern;
}

QString& site_setting() {
    static QString site = QString::fromUtf8(Constants::web_site);
    return site;
}

}  // namespace

QString UpdateCheck::default_site() {
    return site_setting();
}

// Affects only later reads of the default: an UpdateCheck fixes its page address in the
// constructor.
void UpdateCheck::set_default_site(const QString& site) {
    site_setting() = site;
}

bool WebInfo::update_available() const {
    // Plain inequality, not an ordering: a published version older than the installed one also
    // counts as an update.
    return online && latest_version() != QLatin1String(Constants::app_version);
}

QString WebInfo::status() const {
    return online ? WebTexts::online : WebTexts::offline;
}

QString WebInfo::update_text() const {
    if (!online) return WebTexts::offline_update;
    if (!update_available()) return WebTexts::latest_installed;
    // The label is rich text and the version comes from a web page: escaped, it shows as
    // the page wrote it and cannot bring markup of its own.
    return fill(WebTexts::version_available, {latest_version().toHtmlEscaped()});
}

QString WebInfo::lweb2_text() const {
    return fill(WebTexts::lweb2_pattern,
                {online ? WebTexts::online_colour : WebTexts::offline_colour, status()});
}

QString WebInfo::lweb3_text() const {
    return WebTexts::lweb3_caption + update_text();
}

UpdateCheck::UpdateCheck(QString site, int timeout_ms, QObject* parent)
    : QObject(parent),
      _page(site + QString::fromUtf8(Constants::web_update_path)),
      _timeout_ms(timeout_ms) {
    _timer.setSingleShot(true);
    // The bound covers the whole exchange, redirects included, however slowly data trickles.
    connect(&_timer, &QTimer::timeout, this, [this] {
        // abort() makes the reply emit finished(), so a timeout takes the same path as a network
        // error.
        if (_reply) _reply->abort();
    });
}

UpdateCheck::~UpdateCheck() {
    if (_reply) {
        // Disconnecting has to come first, because abort() emits finished() and would call
        // _on_reply() on an object being destroyed.
        _reply->disconnect(this);
        _reply->abort();
    }
}

void UpdateCheck::start() {
    // One request per object: calls during the exchange or after the result are ignored.
    if (_reply || _finished) return;
    QNetworkRequest request(_page);
    // Redirects are followed, but never from https down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    _reply = _manager.get(request);
    connect(_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > max_page_bytes && _reply) _reply->abort();
    });
    connect(_reply, &QNetworkReply::finished, this, &UpdateCheck::_on_reply);
    _timer.start(_timeout_ms);
}

void UpdateCheck::_on_reply() {
    _timer.stop();
    QNetworkReply* reply = _reply;
    // The reply is still emitting its signal, so it must not be deleted directly. Clearing _reply
    // keeps the destructor and the timer from aborting it again.
    reply->deleteLater();
    _reply = nullptr;

    WebInfo info;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A missing status code converts to 0 and fails the range test.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // The size is checked again here: a fast sender can deliver the whole answer
        // before the progress report that would have cut it off.
        const QByteArray page = reply->read(max_page_bytes + 1);
        std::optional<QStringList> table;
        // Reading one byte past the limit is enough to tell an oversized page, which is dropped
        // rather than parsed in part.
        if (page.size() <= max_page_bytes) table = read_webinfo(QString::fromUtf8(page));
        if (table) {
            info.online = true;
            info.webinfo = *table;
        }
    }
    _finish(info);
}

void UpdateCheck::_finish(WebInfo result) {
    // Result and flag are set before the signal, so that slots can already read them.
    _result = std::move(result);
    _finished = true;
    emit finished();
}

void UpdateCheck::show(const WebInfo& info, QLabel* lweb2, QLabel* lweb3,
                       QAbstractButton* download) {
    Console::line((WebTexts::console_caption + info.status() + " ").toStdString());
    lweb2->setText(info.lweb2_text());
    lweb3->setText(info.lweb3_text());
    // The button is only ever enabled here; its state is otherwise left as the caller set it.
    if (info.update_available()) download->setEnabled(true);
}

QUrl UpdateCheck::download_url(const QString& version, const QString& pattern) {
    // Encoding keeps the version within one part of the address: "1/2" becomes "1%2F2". Strict
    // parsing then yields an invalid QUrl for a malformed address instead of repairing it.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(version));
    return QUrl(fill(pattern, {encoded}), QUrl::StrictMode);
}

std::optional<QStringList> UpdateCheck::read_webinfo(const QString& html) {
    const QVector<HtmlTable::Grid> tables = HtmlTable::read_all(html);
    const HtmlTable::Grid* table = nullptr;
    for (const HtmlTable::Grid& grid : tables) {
        // The first table containing the character 1 anywhere is taken; later ones are not tried,
        // even if this one proves unusable.
        if (HtmlTable::text(grid).contains('1')) {
            table = &grid;
            break;
        }
    }
    if (!table || table->size() < 2 || table->front().size() < 2) return std::nullopt;

    const QStringList& column_labels = table->front();
    auto row_of = [table](const QString& label) {
        for (int r = 1; r < table->size(); ++r)
            if ((*table)[r].front() == label) return r;
        return -1;
    };
    auto column_of = [&column_labels](const QString& label) {
        // The search starts at 1 to skip the corner cell above the row labels.
        return column_labels.indexOf(label, 1);
    };

    // The list has room for every data cell, but only nine are filled, in the order A1, A2, A3, B1
    // and so on. A table of 5 rows and 4 columns gives 12 places, the last three empty.
    const int data_cells = (table->size() - 1) * (column_labels.size() - 1);
    QStringList webinfo;
    for (int i = 0; i < data_cells; ++i) webinfo << QString();
    int place = 0;
    for (const char* row_label : {"A", "B", "C"}) {
        const int r = row_of(row_label);
        if (r < 0) return std::nullopt;
        for (const char* column_label : {"1", "2", "3"}) {
            const int c = column_of(column_label);
            if (c < 0) return std::nullopt;
            webinfo[place++] = (*table)[r][c];
        }
    }
    // Without a text in A1 the page counts as unreadable, and the check ends as offline.
    if (webinfo.front().isEmpty()) return std::nullopt;
    return webinfo;
}
