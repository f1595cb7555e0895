/*
 * Accepts clients on a TCP port or a Unix-domain socket, cuts their input into lines, has
 * RunControl answer the commands and sends new rows to subscribers. Callbacks carry just the
 * device pointer and look its Client up with _find, so one that has gone is simply missed. Input
 * runs from readyRead or a posted turn through _serve to _line; replies and rows leave through
 * _send, which may itself drop the client. Dropping takes two steps: _drop marks and disconnects,
 * then _gone, from the event loop, removes the entry and frees the socket.
 */
#include "app/controlServer.h"

#include "app/controlTarget.h"
#include "app/controlToken.h"
#include "common/argumentParser.h"
#include "common/logger.h"
#include "core/worker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {

constexpr const char* unix_prefix = "unix:";

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Port 0 passes, as it asks for a free port; 65535 is the largest that fits the quint16 given to
// QTcpServer.
std::optional<int> port_of(const std::string& text) {
    const auto port = ArgumentParser::parse_whole_number(text);
    if (!port || *port < 0 || *port > 65535) return std::nullopt;
    return port;
}

}  // namespace

ControlAddress ControlAddress::parse(const std::string& text) {
    ControlAddress address;
    if (starts_with(text, unix_prefix)) {
        address.kind = Kind::local;
        address.path = text.substr(std::string(unix_prefix).size());
        return address;
    }
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) address.host = text.substr(0, colon);
    address.port = port_of(colon == std::string::npos ? text : text.substr(colon + 1)).value_or(0);
    return address;
}

ControlServer::ControlServer(ControlTarget& target, ControlAddress address,
                             std::shared_ptr<const ControlToken> token)
    : _target(target), _control(target), _address(std::move(address)), _token(std::move(token)) {
    // The timer is only set up here; listen() starts it once the port is open.
    _poll.setInterval(poll_ms);
    QObject::connect(&_poll, &QTimer::timeout, &_context, [this] { _send_rows(); });
}

ControlServer::~ControlServer() {
    _poll.stop();
    for (auto& client : _clients) {
        // Cut first, so that closing the socket cannot call back into a server that is being
        // destroyed. Turns already posted are addressed to _context and are discarded with it.
        QObject::disconnect(client->io, nullptr, &_context, nullptr);
        client->io->close();
        client->io->deleteLater();
    }
    if (_local) _local->close();
}

std::optional<std::string> ControlServer::listen() {
    if (_address.kind == ControlAddress::Kind::local) {
        const QString path = QString::fromStdString(_address.path);
        // A socket file left by a program that has gone answers no one: it is taken over.
        // One that answers belongs to a program still running and is left alone.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200)) return "the socket " + _address.path + " is in use";
        QLocalServer::removeServer(path);
        _local = std::make_unique<QLocalServer>();
        // The option restricts the socket file to the user and takes effect only when set before
        // listen().
        _local->setSocketOptions(QLocalServer::UserAccessOption);
        if (!_local->listen(path)) return _local->errorString().toStdString();
        QObject::connect(_local.get(), &QLocalServer::newConnection, &_context, [this] {
            while (QLocalSocket* socket = _local->nextPendingConnection()) {
                // Queued, so that _gone never erases a client in the middle of _serve or _send.
                // Connected before _accept, so that a refusal in there can cut this connection
                // again.
                QObject::connect(
                    socket, &QLocalSocket::disconnected, &_context,
                    [this, socket] { _gone(socket); }, Qt::QueuedConnection);
                _accept(socket);
            }
        });
    } else {
        _tcp = std::make_unique<QTcpServer>();
        if (!_tcp->listen(QHostAddress(QString::fromStdString(_address.host)),
                          static_cast<quint16>(_address.port)))
            return _tcp->errorString().toStdString();
        QObject::connect(_tcp.get(), &QTcpServer::newConnection, &_context, [this] {
            while (QTcpSocket* socket = _tcp->nextPendingConnection()) {
                QObject::connect(
                    socket, &QTcpSocket::disconnected, &_context, [this, socket] { _gone(socket); },
                    Qt::QueuedConnection);
                _accept(socket);
            }
        });
    }
    _poll.start();
    return std::nullopt;
}

// Asks the server for its port, since _address.port may still be 0 when a free one was taken.
// Empty before listen().
std::string ControlServer::where() const {
    if (_local) return unix_prefix + _address.path;
    if (_tcp)
        return _tcp->serverAddress().toString().toStdString() + ":" +
               std::to_string(_tcp->serverPort());
    return {};
}

std::shared_ptr<ControlServer::Client> ControlServer::_find(QIODevice* io) {
    for (auto& client : _clients)
        if (client->io == io) return client;
    return nullptr;
}

void ControlServer::_accept(QIODevice* io) {
    auto client = std::make_shared<Client>();
    client->io = io;
    // Without a token every client starts authorised, which is why _line may use _token unchecked
    // for one that is not.
    client->authorised = !_token;
    Client& added = *client;
    // Added before the limit is checked, because _gone finds the socket to free through _clients.
    // The 257th entry is thus the first to be refused.
    _clients.push_back(client);
    if (_clients.size() > max_clients) {
        _send(added, RunControl::error("too many clients: " + std::to_string(max_clients) +
                                       " are connected"));
        _drop(added, true);
        return;
    }
    // Qt would otherwise read whatever arrives into memory: bounded, the sender waits.
    if (auto* tcp = qobject_cast<QAbstractSocket*>(io))
        tcp->setReadBufferSize(static_cast<qint64>(lines_per_turn * max_line_bytes));
    else if (auto* local = qobject_cast<QLocalSocket*>(io))
        local->setReadBufferSize(static_cast<qint64>(lines_per_turn * max_line_bytes));
    QObject::connect(io, &QIODevice::readyRead, &_context, [this, io] {
        if (const auto c = _find(io)) _serve(*c);
    });
    // Bytes may have come with the connection.
    if (io->bytesAvailable() > 0) _post_turn(added);
}

// May be called twice for one device, by the disconnected signal and by _drop; the second call
// finds no entry and returns. The dropped mark stops any caller that still holds the client.
void ControlServer::_gone(QIODevice* io) {
    const auto at =
        std::find_if(_clients.begin(), _clients.end(), [io](const auto& c) { return c->io == io; });
    if (at == _clients.end()) return;
    (*at)->dropped = true;
    QObject::disconnect(io, nullptr, &_context, nullptr);
    io->deleteLater();
    _clients.erase(at);
}

void ControlServer::_drop(Client& client, bool flush) {
    if (client.dropped) return;
    // Set before anything else, so that later _send and _drop calls do nothing. The Client itself
    // stays valid until _gone runs, so callers up the stack can still test this flag.
    client.dropped = true;
    QIODevice* io = client.io;
    // Closing may say "disconnected" at once or later; either way the client goes once,
    // from the event loop.
    QObject::disconnect(io, nullptr, &_context, nullptr);
    QMetaObject::invokeMethod(
        &_context, [this, io] { _gone(io); }, Qt::QueuedConnection);
    // A refused client gets its reply first; one that does not read gets nothing more.
    if (auto* tcp = qobject_cast<QAbstractSocket*>(io))
        flush ? tcp->disconnectFromHost() : tcp->abort();
    else if (auto* local = qobject_cast<QLocalSocket*>(io))
        flush ? local->disconnectFromServer() : local->abort();
}

// At most one turn waits per client, however often this is called. The flag is cleared before
// _serve runs, so that _serve can post the next turn.
void ControlServer::_post_turn(Client& client) {
    if (client.turn_posted) return;
    client.turn_posted = true;
    QIODevice* io = client.io;
    QMetaObject::invokeMethod(
        &_context,
        [this, io] {
            if (const auto c = _find(io)) {
                c->turn_posted = false;
                _serve(*c);
            }
        },
        Qt::QueuedConnection);
}

// Reads only while few lines wait, so that a flood stays in the sender's socket.
void ControlServer::_take_input(Client& client) {
    // Room is what is left of 64 * 4096 = 262144 bytes: with 260000 pending, at most 2144 more are
    // read and the rest stays in the socket.
    const qint64 room = static_cast<qint64>(lines_per_turn * max_line_bytes) -
                        static_cast<qint64>(client.pending.size());
    if (room > 0 && client.io->bytesAvailable() > 0) client.pending += client.io->read(room);
}

// Handles up to lines_per_turn complete lines and leaves an unfinished one in pending for the next
// call. Any _send or _line may drop the client, hence the test on each pass and after the loop.
void ControlServer::_serve(Client& client) {
    if (client.dropped) return;
    _take_input(client);
    std::size_t lines = 0;
    while (!client.dropped && lines < lines_per_turn) {
        const int end = client.pending.indexOf('\n');
        if (end < 0) {
            // No line end within the limit: the error is sent once, and the bytes are thrown away
            // piece by piece until a line end turns up, so pending cannot grow with the line.
            if (client.pending.size() > static_cast<int>(max_line_bytes)) {
                if (!client.skipping)
                    _send(client, RunControl::error("line longer than " +
                                                    std::to_string(max_line_bytes) + " bytes"));
                client.skipping = true;
                client.pending.clear();
            }
            break;
        }
        QByteArray line = client.pending.left(end);
        client.pending.remove(0, end + 1);
        // This is the tail of a line already answered with an error; normal reading resumes after
        // its line end.
        if (client.skipping) {
            client.skipping = false;
            continue;
        }
        if (line.size() > static_cast<int>(max_line_bytes)) {
            _send(client, RunControl::error("line longer than " + std::to_string(max_line_bytes) +
                                            " bytes"));
            continue;
        }
        if (line.endsWith('\r')) line.chop(1);
        ++lines;
        _line(client, line);
    }
    if (client.dropped) return;
    // More waits: another turn after the events that queued meanwhile.
    if (client.pending.contains('\n') || client.io->bytesAvailable() > 0) _post_turn(client);
}

void ControlServer::_line(Client& client, const QByteArray& line) {
    const std::string text = line.toStdString();
    if (!client.authorised) {
        // The token line is used up here and never reaches RunControl; commands start with the
        // line after it.
        if (!_token->matches(text)) {
            _send(client, RunControl::error("the first line must be the control token"));
            _drop(client, true);
            return;
        }
        client.authorised = true;
        QJsonObject o;
        o["ok"] = true;
        o["authorised"] = true;
        _send(client, QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
        return;
    }
    const RunControl::Reply reply = _control.handle(text);
    _send(client, reply.json);
    // A repeated subscribe gets its reply but leaves the position alone, so no row is skipped.
    // With no Worker yet, seen stays 0 and the first run is sent from its first row.
    if (reply.subscribe && !client.subscribed) {
        client.subscribed = true;
        // From the next row on: what was stored before is in the file and in status.
        if (const Worker* worker = _target.worker()) {
            client.generation = worker->row_feed().generation();
            client.seen = worker->row_feed().count();
        }
    }
}

// Queues the line and its line end without waiting. If more than 1048576 bytes are then unsent,
// the client is dropped without a flush, so callers must check dropped before going on.
void ControlServer::_send(Client& client, const std::string& line) {
    if (client.dropped) return;
    client.io->write(line.data(), static_cast<qint64>(line.size()));
    client.io->write("\n", 1);
    if (client.io->bytesToWrite() > max_backlog_bytes) {
        Logger::report_warning("Control client dropped: it does not read what it is sent");
        _drop(client);
    }
}

void ControlServer::_send_rows() {
    const Worker* worker = _target.worker();
    if (!worker) return;
    const RowFeed& feed = worker->row_feed();
    const std::vector<std::shared_ptr<Client>> clients = _clients;
    for (const auto& each : clients) {
        Client& client = *each;
        if (!client.subscribed || client.dropped) continue;
        // Another generation means that seen counted other rows, so this client starts from the
        // first row of the new ones.
        if (client.generation != feed.generation()) {
            client.generation = feed.generation();
            client.seen = 0;
        }
        const std::vector<std::string> rows = feed.after(client.seen);
        // Numbers are counted back from the end: with count 10, seen 7 and three rows returned,
        // number starts at 7 and the events carry 8, 9 and 10.
        std::size_t number = feed.count() - rows.size();
        for (const std::string& row : rows) {
            ++number;
            // The row goes in unquoted and unescaped, so it must already be JSON text.
            _send(client, "{\"event\":\"row\",\"number\":" + std::to_string(number) +
                              ",\"row\":" + row + "}");
            if (client.dropped) break;
        }
        client.seen = feed.count();
    }
}
