#pragma once
#include "app/runControl.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControlTarget;
class ControlToken;
class QIODevice;
class QLocalServer;
class QTcpServer;

// Where the control port listens: "PORT" (loopback, 127.0.0.1; 0 takes a free port),
// "HOST:PORT" (that address, for a port that other machines may reach, only when the user
// names it) or "unix:PATH" (a Unix-domain socket).
struct ControlAddress {
    enum class Kind { tcp, local };
    Kind kind = Kind::tcp;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string path;

    // Of a text the command line has checked (Arguments).
    static ControlAddress parse(const std::string& text);
};

// The control port: a line protocol (RunControl) over TCP or a Unix-domain socket, served
// on the main thread by the event loop that runs the windows or the headless run. Nothing
// a client sends or fails to read can stall the run or grow without bound:
//  * a line is at most max_line_bytes; a longer one gets an error reply and is skipped up
//    to its line end;
//  * a client's lines are taken at most lines_per_turn at a time, then the other events
//    (the drains among them) go first; while that many wait unread, its socket is not
//    read, so the sender waits;
//  * a client whose replies and rows wait unsent beyond max_backlog_bytes is dropped, as is
//    every client beyond max_clients;
//  * with a token, a client's first line must be the token, or it is dropped.
// Clients that subscribed get {"event":"row","number":N,"row":{...}} for every combined
// row the run stores, within poll_ms of its drain.
class ControlServer {
  public:
    static constexpr std::size_t max_line_bytes = 4096;
    static constexpr std::size_t lines_per_turn = 64;
    static constexpr std::int64_t max_backlog_bytes = 1 << 20;
    static constexpr std::size_t max_clients = 256;
    static constexpr int poll_ms = 100;

    // `token`: required from every client when given.
    ControlServer(ControlTarget& target, ControlAddress address,
                  std::shared_ptr<const ControlToken> token = nullptr);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Starts listening; why not (the address taken, no permission).
    std::optional<std::string> listen();
    // "127.0.0.1:5000" or "unix:/path", with the port actually taken.
    std::string where() const;
    std::size_t clients() const { return _clients.size(); }

  private:
    struct Client {
        QIODevice* io = nullptr;
        QByteArray pending;       // received, not yet taken as lines
        bool skipping = false;    // inside a line that was too long
        bool authorised = false;  // sent the token (or none is asked for)
        bool subscribed = false;
        bool turn_posted = false;
        bool dropped = false;
        std::uint64_t generation = 0;
        std::size_t seen = 0;
    };

    void _accept(QIODevice* io);
    void _take_input(Client& client);
    void _serve(Client& client);
    void _line(Client& client, const QByteArray& line);
    void _send(Client& client, const std::string& line);
    // `flush`: after what was sent has gone out.
    void _drop(Client& client, bool flush = false);
    void _gone(QIODevice* io);
    void _post_turn(Client& client);
    void _send_rows();
    std::shared_ptr<Client> _find(QIODevice* io);

    ControlTarget& _target;
    RunControl _control;
    ControlAddress _address;
    std::shared_ptr<const ControlToken> _token;
    QObject _context;
    std::unique_ptr<QTcpServer> _tcp;
    std::unique_ptr<QLocalServer> _local;
    QTimer _poll;
    // Shared, so that a client being served stays alive should it go meanwhile.
    std::vector<std::shared_ptr<Client>> _clients;
};
