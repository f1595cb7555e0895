#pragma once
#include "link/serialLink.h"
#include "processors/channels.h"
#include "processors/runContext.h"
#include "processors/sweepExchange.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A failure that ends a run at once (a file that cannot be read, a port that cannot be
// opened or has vanished). Its text names what failed and why; the run's thread prints it
// as a console warning and keeps it as the run's failure text.
class RunFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The acquisition run of one operation mode. Configured on the user-interface thread
// (`open`), then started: `start` copies the configured object and runs the copy's `run`
// on a thread of its own, which stands in for a separate process. The copy and the
// configured object share only the stop flag and the channel set; whatever `run` changes
// stays with the copy. The run context is copied with the rest: the run lists, opens and
// records its ports through its own copy.
//
// Nothing a run does reaches the user-interface thread as an exception: the thread
// catches every failure, prints a console warning, ends the run and keeps the reason
// (`failure`).
class AcquisitionProcess {
  public:
    AcquisitionProcess(ParserProcess parser, RunContext context);
    virtual ~AcquisitionProcess();

    // Configures the port (and the mode's own selection); true when the port is among
    // the candidate ports right now.
    virtual bool open(const std::optional<std::string>& port,
                      const std::optional<std::string>& speed) = 0;
    // The acquisition loop; runs on the run's thread, on the copy.
    virtual void run() = 0;

    void start();
    // Sets the stop flag; the run ends after its current sweep or section. Never waits.
    void stop();
    bool is_alive() const;
    // Why the started run ended by itself; nullopt while it runs or when it ended
    // normally or on a stop request.
    std::optional<std::string> failure() const;
    // Whether the started run has opened its link: a run that fails before (a port that
    // cannot be opened, a calibration that cannot be read) never happened.
    bool link_opened() const { return _link_opened && _link_opened->load(); }
    // Waits until the started run has opened its link (true) or has ended without (false),
    // at most `limit`: a link that takes longer is known later, from link_opened().
    bool await_link(std::chrono::milliseconds limit) const;

    // The ports of the run context now, in the order the port list shows them.
    std::vector<std::string> get_ports() const;
    bool _is_port_available(const std::string& port) const;

    // Program exit: asks every run still going to stop and waits until each has finished
    // its current sweep or section.
    static void join_all();

    const std::string& port_name() const { return _port.name; }

  protected:
    AcquisitionProcess(const AcquisitionProcess&) = default;
    AcquisitionProcess& operator=(const AcquisitionProcess&) = default;

    virtual std::unique_ptr<AcquisitionProcess> clone() const = 0;

    // Port settings of the device link (name, 115200 baud, 8 data bits, 1 stop bit).
    void configure_port(const std::optional<std::string>& port);
    // Creates and opens the link for the configured port; RunFailure when it cannot.
    std::unique_ptr<SerialLink> open_link() const;
    // RunFailure when the configured port has vanished since `open`.
    void require_port_available(const char* mode) const;

    bool stop_requested() const { return _stop->load(); }
    void request_stop() { _stop->store(true); }
    const std::atomic<bool>* stop_flag() const { return _stop.get(); }
    ParserProcess& parser() { return _parser; }
    const ExchangeTimeouts& timeouts() const { return _context.timeouts; }
    ExchangeRecorder& recorders() { return _context.recorders; }
    // Waits at the context's gate, if it has one, with this run's channels.
    void pass_gate() {
        if (_context.gate) _context.gate->pass(*_parser.channels());
    }

  private:
    struct RunState;

    PortSettings _port;
    RunContext _context;
    std::shared_ptr<std::atomic<bool>> _stop;
    std::shared_ptr<std::atomic<bool>> _link_opened;  // of the run started last
    ParserProcess _parser;
    std::shared_ptr<RunState> _state;  // of the run started from this object

    static void run_guarded(const std::shared_ptr<AcquisitionProcess>& copy,
                            const std::shared_ptr<RunState>& state);
};

// Closes the link when a run leaves its loop, whichever way it leaves.
class LinkCloser {
  public:
    explicit LinkCloser(SerialLink& link) : link_(link) {}
    ~LinkCloser() { link_.close(); }
    LinkCloser(const LinkCloser&) = delete;
    LinkCloser& operator=(const LinkCloser&) = delete;

  private:
    SerialLink& link_;
};
