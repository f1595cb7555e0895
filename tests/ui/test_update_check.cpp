/*
 * Runs UpdateCheck against a small web server inside the test process and compares its result, the
 * label texts, the download button and the console line. Most network tests follow one path:
 * CannedServer holds raw answers, run_check() starts a check and waits for its signal, and show()
 * or expect_offline() turns the WebInfo into what a user would see. The server and the check share
 * one thread, so answers arrive only while QSignalSpy::wait() runs the event loop. Other tests
 * feed HTML or version texts straight to the parsing and address functions. The last two build a
 * MainWindow and catch the addresses it opens; they rely on the process-wide default site, which
 * must be set before the window is built.
 */
#include "common/console.h"
#include "mainWindowProbe.h"
#include "ui/htmlTable.h"
#include "ui/mainWindow.h"
#include "ui/updateCheck.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// No test of this program may reach the maker's site: every check that is not given an
// address of its own (the controller's) goes to a local port where nothing listens.
[[maybe_unused]] const bool local_only = [] {
    // Runs during static initialization, before gtest starts a test. The setting is shared by the
    // whole process, so a test that changes it has to put this address back.
    UpdateCheck::set_default_site("http://127.0.0.1:1");
    return true;
}();

// A web server on 127.0.0.1 that answers each request for a known path with canned bytes.
// A path it does not know is never answered (the connection stays open and silent).
class CannedServer {
  public:
    // Maps a request path to the complete raw answer, status line and headers included, as
    // response() builds it.
    explicit CannedServer(QMap<QByteArray, QByteArray> responses)
        : _responses(std::move(responses)) {
        // Port 0 lets the system pick a free port, so parallel runs do not collide; site() reads
        // the chosen number back.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = _server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { _serve(socket); });
        });
    }
    QString site() const { return QString("http://127.0.0.1:%1").arg(_server.serverPort()); }
    QStringList requested;

  private:
    // A request may arrive in pieces, so the bytes are gathered per socket until the blank line
    // that ends the headers. From "GET /shared/news.html HTTP/1.1" the split at spaces gives
    // "/shared/news.html" as item 1.
    void _serve(QTcpSocket* socket) {
        QByteArray& request = _pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        const QByteArray path = request.split(' ').value(1);
        // Noted before the lookup, so a path that gets no answer is listed too; the time-out test
        // depends on this.
        requested << QString::fromLatin1(path);
        // Leaves the buffer empty, so a further request on the same connection would not be read
        // together with this one.
        request.clear();
        if (!_responses.contains(path)) return;
        socket->write(_responses[path]);
        // Qt sends the bytes still waiting to be written before it closes, so the answer is not
        // cut off.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QMap<QByteArray, QByteArray> _responses;
    // Unfinished request bytes per connection. The sockets are children of _server and live as
    // long as it does, so a pointer is not reused for another connection.
    QMap<QTcpSocket*, QByteArray> _pending;
};

// Content-Length is counted from the body's bytes, so the body must already be encoded. extra is
// either empty or whole header lines, each with its own "\r\n", because the next header follows it
// directly.
QByteArray response(const QByteArray& status, const QByteArray& body,
                    const QByteArray& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + body;
}

// Builds a page whose version table has column labels 1 to 3 and row labels A to C; latest lands
// in cell A1. The bold "notes" also checks that markup inside a cell is dropped.
QByteArray news_page(const QString& latest) {
    return QString(
               "<html><head><title>News</title></head><body><h1>Software news</h1>"
               "<table border=1><tr><th></th><th>1</th><th>2</th><th>3</th></tr>"
               "<tr><td>A</td><td>%1</td><td>2021-05-01</td><td><b>notes</b></td></tr>"
               "<tr><td>B</td><td>k-5</td><td>x</td><td>y</td></tr>"
               "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td></tr></table></body></html>")
        .arg(latest)
        .toUtf8();
}

// Has to equal the path UpdateCheck requests, since CannedServer stays silent on any other and the
// check would then run into its time-out.
const QByteArray update_path = "/shared/news.html";

// The spy is attached before start(), so even a signal sent from within start() is counted. The 30
// s wait is longer than the check's own default limit of 10 s, so a time-out shows up as an
// offline result and not as a missing signal.
WebInfo run_check(const QString& site, int timeout_ms = 10000) {
    UpdateCheck check(site, timeout_ms);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start();
    // The count is looked at first because wait() waits for a new signal: had the check already
    // finished, it would block for 30 s and fail. EXPECT is used since ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(finished.count() == 1 || finished.wait(30000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(check.is_finished());
    EXPECT_EQ(check.internet_on(), check.result().online);
    return check.result();
}

// What the information window and the console show for a result.
struct Shown {
    QString lweb2, lweb3;
    bool download_enabled;
    std::string console;
};

// The button starts disabled, so finding it enabled proves that UpdateCheck::show() did it. The
// texts are copied out before the local widgets go away.
Shown show(const WebInfo& info) {
    QLabel lweb2, lweb3;
    QPushButton download;
    download.setEnabled(false);
    ConsoleCapture console;
    UpdateCheck::show(info, &lweb2, &lweb3, &download);
    return {lweb2.text(), lweb3.text(), download.isEnabled(), console.text()};
}

const QString online_lweb2 =
    "<font color=#0000ff > Checking your internet connection &nbsp;&nbsp;&nbsp;&nbsp;</font>"
    "<font size=4 color=#00c600>ONLINE</font>";
const QString offline_lweb2 =
    "<font color=#0000ff > Checking your internet connection &nbsp;&nbsp;&nbsp;&nbsp;</font>"
    "<font size=4 color=#ff0000>OFFLINE</font>";
// Common start of the lweb3 text; each test appends the wording for its own outcome.
const QString lweb3_caption = "<font color=#0000ff > Software update status </font>";

// Every kind of failure has to end in this same state: no cells kept, even if a page with a table
// came in, and the button left disabled.
void expect_offline(const WebInfo& info) {
    EXPECT_FALSE(info.online);
    EXPECT_TRUE(info.webinfo.isEmpty());
    const Shown shown = show(info);
    EXPECT_EQ(shown.lweb2, offline_lweb2);
    EXPECT_EQ(shown.lweb3, lweb3_caption + "Offline, unable to check");
    EXPECT_FALSE(shown.download_enabled);
    EXPECT_EQ(shown.console, " Checking your internet connection OFFLINE \n");
}

// The tests count 2.1 as the installed version, so a page naming 2.1 must not offer a download.
TEST(UpdateCheck, LatestVersionInstalled) {
    CannedServer server({{update_path, response("200 OK", news_page("2.1"))}});
    const WebInfo info = run_check(server.site());
    ASSERT_TRUE(info.online);
    // The cells come row by row without the row and column labels, so the version is item 0.
    EXPECT_EQ(info.webinfo,
              QStringList({"2.1", "2021-05-01", "notes", "k-5", "x", "y", "c1", "c2", "c3"}));
    const Shown shown = show(info);
    EXPECT_EQ(shown.lweb2, online_lweb2);
    EXPECT_EQ(shown.lweb3, lweb3_caption + "last version installed!");
    EXPECT_FALSE(shown.download_enabled);
    EXPECT_EQ(shown.console, " Checking your internet connection ONLINE \n");
    EXPECT_EQ(server.requested, QStringList({QString(update_path)}));  // one fetch
}

TEST(UpdateCheck, NewerVersionAvailable) {
    CannedServer server({{update_path, response("200 OK", news_page("2.2"))}});
    const WebInfo info = run_check(server.site());
    ASSERT_TRUE(info.online);
    EXPECT_EQ(info.latest_version(), "2.2");
    const Shown shown = show(info);
    EXPECT_EQ(shown.lweb3, lweb3_caption + "version 2.2 available!");
    EXPECT_TRUE(shown.download_enabled);
    EXPECT_EQ(UpdateCheck::download_url(info.latest_version()).toString(),
              "https://www.example.com/shared/k-5/Lunaro_K-5_software_v2.2.zip");
}

// Versions are compared as text, not by order: the lower "2.0", "2.10" and even "2.1 " with a
// trailing space all differ from "2.1", so the expected value is true for all three.
TEST(UpdateCheck, AnyOtherVersionTextCountsAsAvailable) {
    for (const char* latest : {"2.0", "2.10", "2.1 "}) {
        SCOPED_TRACE(latest);
        WebInfo info;
        info.online = true;
        info.webinfo = QStringList{latest, "", "", "", "", "", "", "", ""};
        EXPECT_EQ(info.update_available(), QString(latest) != "2.1");
    }
}

// Location holds only a path, which is resolved against the address first asked, so the second
// request reaches the same server. Both paths need an entry, as an unknown one would never be
// answered.
TEST(UpdateCheck, RedirectsAreFollowed) {
    CannedServer server({{update_path, response("302 Found", "", "Location: /moved/news.html\r\n")},
                         {"/moved/news.html", response("200 OK", news_page("2.1"))}});
    const WebInfo info = run_check(server.site());
    EXPECT_TRUE(info.online);
    EXPECT_EQ(info.latest_version(), "2.1");
}

struct OfflineCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores, and
    // must be unique in its suite.
    const char* name;
    QByteArray answer;
};

class UpdateCheckOffline : public ::testing::TestWithParam<OfflineCase> {};

TEST_P(UpdateCheckOffline, ShowsTheOfflineTexts) {
    CannedServer server({{update_path, GetParam().answer}});
    expect_offline(run_check(server.site()));
}

// Each case has one reason to fail. The two error answers carry a valid table with 2.2, so the
// status alone must decide; the oversized page is also valid but is followed by 2 << 20 = 2097152
// spaces, so only its size is wrong. The small table lacks rows B and C and column 3.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckOffline,
    ::testing::Values(
        OfflineCase{"not_found", response("404 Not Found", news_page("2.2"))},
        OfflineCase{"server_error", response("500 Internal Server Error", news_page("2.2"))},
        OfflineCase{"no_table",
                    response("200 OK", "<html><body><p>Version 2.2 is out</p></body></html>")},
        OfflineCase{"table_without_version_rows",
                    response("200 OK",
                             "<table><tr><th></th><th>1</th><th>2</th></tr>"
                             "<tr><td>A</td><td>2.2</td><td>x</td></tr></table>")},
        OfflineCase{"oversized_page",
                    response("200 OK", news_page("2.2") + QByteArray(2 << 20, ' '))}),
    [](const auto& p) { return std::string(p.param.name); });

// Listening briefly yields a port number that was free a moment ago; once closed, a connection to
// it is refused.
TEST(UpdateCheck, NoServerIsOffline) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    expect_offline(run_check(QString("http://127.0.0.1:%1").arg(port)));
}

// The 200 ms limit keeps the test short. The recorded request shows that the connection worked, so
// the offline result comes from the missing answer.
TEST(UpdateCheck, AServerThatNeverAnswersIsOfflineAfterTheTimeOut) {
    CannedServer silent({});
    expect_offline(run_check(silent.site(), 200));
    EXPECT_EQ(silent.requested, QStringList({QString(update_path)}));
}

struct TableCase {
    const char* name;
    const char* html;
    // std::nullopt means that the page yields no version table at all, which is different from a
    // list with empty texts.
    std::optional<QStringList> webinfo;
};

class VersionTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(VersionTable, IsReadByItsRowAndColumnLabels) {
    EXPECT_EQ(UpdateCheck::read_webinfo(QString::fromUtf8(GetParam().html)), GetParam().webinfo);
}

const char* const abc_rows =
    "<tr><td>A</td><td>2.2</td><td>a2</td><td>a3</td></tr>"
    "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td></tr>"
    "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td></tr>";
const QStringList nine{"2.2", "a2", "a3", "b1", "b2", "b3", "c1", "c2", "c3"};

// The table is picked first and read afterwards: "menu" and "home" hold no 1 and are passed over,
// and the later table with 9.9 is ignored. Labels decide the place of a cell, so shuffled rows
// give the same list. The table of 3 by 4 cells gives 12 texts: the nine of A to C and 1 to 3,
// then three empty ones, with a4, b4 and c4 left out. A missing row or column, or an empty A1,
// rejects the page.
INSTANTIATE_TEST_SUITE_P(
    Pages, VersionTable,
    ::testing::Values(
        TableCase{"plain",
                  "<table><tr><td></td><td>1</td><td>2</td><td>3</td></tr>"
                  "<tr><td>A</td><td>2.2</td><td>a2</td><td>a3</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td></tr>"
                  "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td></tr></table>",
                  nine},
        TableCase{"markup_and_entities_in_cells",
                  "<table><tr><th></th><th> 1 </th><th>2</th><th>3</th></tr>"
                  "<tr><td><i>A</i></td><td><span "
                  "style='color:red'>2.2</span></td><td>a&amp;2</td><td>a3</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td></tr>"
                  "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td></tr></table>",
                  QStringList{"2.2", "a&2", "a3", "b1", "b2", "b3", "c1", "c2", "c3"}},
        TableCase{"first_table_with_a_one_wins",
                  "<table><tr><td>menu</td><td>home</td></tr></table>"
                  "<table><tr><td></td><td>1</td><td>2</td><td>3</td></tr>"
                  "<tr><td>A</td><td>2.2</td><td>a2</td><td>a3</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td></tr>"
                  "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td></tr></table>"
                  "<table><tr><td></td><td>1</td></tr><tr><td>A</td><td>9.9</td></tr></table>",
                  nine},
        TableCase{"larger_table_fills_nine_of_its_cells",
                  "<table><tr><td></td><td>1</td><td>2</td><td>3</td><td>4</td></tr>"
                  "<tr><td>A</td><td>2.2</td><td>a2</td><td>a3</td><td>a4</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td><td>b4</td></tr>"
                  "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td><td>c4</td></tr></table>",
                  QStringList{"2.2", "a2", "a3", "b1", "b2", "b3", "c1", "c2", "c3", "", "", ""}},
        TableCase{"rows_in_another_order",
                  "<table><tr><td></td><td>1</td><td>2</td><td>3</td></tr>"
                  "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td></tr>"
                  "<tr><td>A</td><td>2.2</td><td>a2</td><td>a3</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td></tr></table>",
                  nine},
        TableCase{"no_table", "<p>1 2 3</p>", std::nullopt},
        TableCase{"first_table_with_a_one_is_not_the_version_table",
                  "<table><tr><td>page 1 of 2</td></tr></table>"
                  "<table><tr><td></td><td>1</td><td>2</td><td>3</td></tr></table>",
                  std::nullopt},
        TableCase{"row_c_missing",
                  "<table><tr><td></td><td>1</td><td>2</td><td>3</td></tr>"
                  "<tr><td>A</td><td>2.2</td><td>a2</td><td>a3</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td></tr></table>",
                  std::nullopt},
        TableCase{"column_3_missing",
                  "<table><tr><td></td><td>1</td><td>2</td></tr>"
                  "<tr><td>A</td><td>2.2</td><td>a2</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td></tr>"
                  "<tr><td>C</td><td>c1</td><td>c2</td></tr></table>",
                  std::nullopt},
        TableCase{"empty_version_cell",
                  "<table><tr><td></td><td>1</td><td>2</td><td>3</td></tr>"
                  "<tr><td>A</td><td></td><td>a2</td><td>a3</td></tr>"
                  "<tr><td>B</td><td>b1</td><td>b2</td><td>b3</td></tr>"
                  "<tr><td>C</td><td>c1</td><td>c2</td><td>c3</td></tr></table>",
                  std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// A line break inside a cell becomes a space, and a cell spanning two columns is repeated in both,
// so later cells of a row keep their column number. The parentheses around Grid keep the commas in
// its braces from splitting the macro's arguments.
TEST(HtmlTable, ReadsEveryTableAsAGridOfCellTexts) {
    const auto tables = HtmlTable::read_all(
        "<p>x</p><table><tr><td>a</td><td>b<br>c</td></tr><tr><td colspan=2>wide</td></tr></table>"
        "<table><tr><td>z</td></tr></table>");
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0], (HtmlTable::Grid{{"a", "b c"}, {"wide", "wide"}}));
    EXPECT_EQ(tables[1], (HtmlTable::Grid{{"z"}}));
}

struct UrlCase {
    const char* version;
    const char* url;
};

class DownloadAddress : public ::testing::TestWithParam<UrlCase> {};

// The version text comes from a web page, so it must not change the host or path or add a query or
// fragment. In "/../../evil?x=1#top" each "/" becomes %2F, "?" %3F, "=" %3D and "#" %23, which
// leaves one long file name.
TEST_P(DownloadAddress, VersionStaysInsideItsPathSegment) {
    const QUrl url = UpdateCheck::download_url(GetParam().version);
    ASSERT_TRUE(url.isValid());
    // FullyEncoded keeps the escapes visible; the default form of toString() would show %20 as a
    // plain space.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), GetParam().url);
    EXPECT_EQ(url.host(), "www.example.com");
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, DownloadAddress,
    ::testing::Values(
        UrlCase{"2.2", "https://www.example.com/shared/k-5/Lunaro_K-5_software_v2.2.zip"},
        UrlCase{"2.2 beta",
                "https://www.example.com/shared/k-5/Lunaro_K-5_software_v2.2%20beta.zip"},
        UrlCase{"/../../evil?x=1#top",
                "https://www.example.com/shared/k-5/"
                "Lunaro_K-5_software_v%2F..%2F..%2Fevil%3Fx%3D1%23top.zip"},
        UrlCase{
            "@evil.example.org",
            "https://www.example.com/shared/k-5/Lunaro_K-5_software_v%40evil.example.org.zip"}));

// Records the addresses the desktop would open instead of opening them.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    // Qt calls the handler by its name through the meta-object, so open() must stay a slot taking
    // a QUrl, and the class needs Q_OBJECT and the .moc include at the end.
    OpenedUrls() {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handlers are global to the process; left in place, they would point to a destroyed
    // object.
    ~OpenedUrls() override {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(UpdateCheckWindows, TheControllerShowsTheCheckAndOpensTheDownload) {
    CannedServer server({{update_path, response("200 OK", news_page("2.2"))}});
    // Set before the window is built, because its check is already under way when the constructor
    // returns.
    UpdateCheck::set_default_site(server.site());
    ConsoleCapture console;
    // The braces matter: with parentheses this would declare a function instead of a window.
    MainWindow window{RunContext()};
    MainWindowProbe probe(window);
    // Restored at once, so windows of later tests do not ask a server that is gone by then.
    UpdateCheck::set_default_site("http://127.0.0.1:1");
    const Ui_Info& info = window.info_window().ui3;
    // The windows are up before the answer: the check does not hold them.
    EXPECT_FALSE(info.pButton_Download->isEnabled());
    EXPECT_FALSE(probe.update_check().is_finished());
    // Attaching the spy after the start is sound here: the check was seen unfinished just above,
    // and no event loop runs in between.
    QSignalSpy finished(&probe.update_check(), &UpdateCheck::finished);
    ASSERT_TRUE(finished.wait(30000));

    EXPECT_TRUE(probe.update_check().internet_on());
    EXPECT_EQ(probe.update_check().result().webinfo.value(0), "2.2");
    EXPECT_EQ(info.lweb2->text(), online_lweb2);
    EXPECT_EQ(info.lweb3->text(), lweb3_caption + "version 2.2 available!");
    // An ASSERT, since click() does nothing on a disabled button and the test could not go on.
    ASSERT_TRUE(info.pButton_Download->isEnabled());
    // Searches instead of comparing the whole text, so other lines the window prints do not
    // matter.
    EXPECT_NE(console.text().find(" Checking your internet connection ONLINE \n"),
              std::string::npos);

    // Must exist before the click, or the address would go to the real desktop browser.
    OpenedUrls opened;
    info.pButton_Download->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toString(),
              "https://www.example.com/shared/k-5/Lunaro_K-5_software_v2.2.zip");
}

TEST(UpdateCheckWindows, OfflineLeavesTheDownloadButtonDisabledAndLinksOpenAsGiven) {
    ConsoleCapture console;
    MainWindow window{RunContext()};
    MainWindowProbe probe(window);
    QSignalSpy finished(&probe.update_check(), &UpdateCheck::finished);
    // Nothing listens at the default site, so the check may fail before the spy is attached;
    // is_finished() covers that case, where wait() would see no further signal.
    ASSERT_TRUE(probe.update_check().is_finished() || finished.wait(30000));
    EXPECT_FALSE(probe.update_check().internet_on());
    EXPECT_TRUE(probe.update_check().result().webinfo.isEmpty());
    const Ui_Info& info = window.info_window().ui3;
    EXPECT_EQ(info.lweb2->text(), offline_lweb2);
    EXPECT_EQ(info.lweb3->text(), lweb3_caption + "Offline, unable to check");
    EXPECT_FALSE(info.pButton_Download->isEnabled());

    OpenedUrls opened;
    window.start_download();  // not enabled, but a stray call opens nothing
    EXPECT_TRUE(opened.urls.isEmpty());
    const Ui_Controls& controls = window.controls_window().ui1;
    // Emitting the label's signal stands in for a mouse click on the link and tests the window's
    // connection to it.
    emit controls.lmail->linkActivated("mailto:info@example.com");
    emit controls.l4->linkActivated("https://www.example.com/lunaro-k-5-software");
    // The list keeps the order of opening, so the mail link comes first.
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0].toString(), "mailto:info@example.com");
    EXPECT_EQ(opened.urls[1].toString(), "https://www.example.com/lunaro-k-5-software");
}

}  // namespace

#include "test_update_check.moc"
