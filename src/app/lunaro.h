#pragma once
#include "common/arguments.h"
#include "processors/runContext.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

class ControlServer;
class ControlTarget;
class QuitSignals;
class ReplayPorts;

// The application: parsed options and the toolkit's application object, and what the
// program's own options add to them (the run context of every run: the ports offered, the
// raw recording; and the signal handling that lets an interrupt end the program through
// its normal shutdown).
// Goes through construct, run, close once.
class LUNARO {
  public:
    // Parses the options (help and usage errors end the program here, before the log
    // exists), configures the logger and creates the application object: with windows a
    // QApplication, without (--headless) a QCoreApplication that loads no display plugin.
    // LoggerSetupError reaches the caller when the log cannot be set up.
    LUNARO(int argc, char** argv);
    ~LUNARO();

    void run();
    // Leaves the event loop, shuts the log down, waits for a run still finishing its
    // sweep; the exit status of the program.
    int close();

    static Arguments _init_logger(int argc, char** argv);
    static void _fail();

  private:
    bool _start_recording();
    void _run_windows();
    void _run_headless();
    void _run_reanalysis();
    // The control port of --control on `target`, listening; nullptr (the failure said)
    // when it cannot listen.
    std::unique_ptr<ControlServer> _open_control(ControlTarget& target);
    void _run_film_solution();
    void _run_temperature_calibration();
    static void _print_closing();
    // The ports the command line asks for, in the order the port lists show them: the
    // replay, the simulated K-5, then the system's serial ports.
    void _offer_ports();

    Arguments _args;
    // QCoreApplication keeps references to these, so they live as long as the object.
    int _argc;
    std::vector<char*> _argv;
    std::unique_ptr<QCoreApplication> _app;
    std::unique_ptr<QuitSignals> _signals;
    // Handed to every Worker; runs keep copies, so a recording lives until the last run
    // that records into it has been joined.
    RunContext _context;
    std::shared_ptr<const ReplayPorts> _replay;  // with --replay
    int _status = 0;
};
