#pragma once
#include "common/arguments.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

class QuitSignals;
class ScopedExchangeRecorder;

// The application: parsed options and the toolkit's application object, and what the
// program's own options add to them (the raw recording and the signal handling that
// lets an interrupt end the program through its normal shutdown).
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
    static void _print_closing();

    Arguments _args;
    // QCoreApplication keeps references to these, so they live as long as the object.
    int _argc;
    std::vector<char*> _argv;
    std::unique_ptr<QCoreApplication> _app;
    std::unique_ptr<QuitSignals> _signals;
    // Installed until every run has been joined, so the last exchanges are recorded too.
    std::unique_ptr<ScopedExchangeRecorder> _recording;
    int _status = 0;
};
