#pragma once
#include "common/arguments.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

// The application: parsed options and the toolkit's application object, nothing else.
// Goes through construct, run, close once.
class LUNARO {
  public:
    // Parses the options (help and usage errors end the program here, before the log
    // exists), configures the logger and creates the application object.
    // LoggerSetupError reaches the caller when the log cannot be set up.
    LUNARO(int argc, char** argv);
    ~LUNARO();

    void run();
    // Leaves the event loop, shuts the log down; the exit status of the program.
    int close();

    static Arguments _init_logger(int argc, char** argv);
    static void _fail();

  private:
    Arguments _args;
    // QCoreApplication keeps references to these, so they live as long as the object.
    int _argc;
    std::vector<char*> _argv;
    std::unique_ptr<QCoreApplication> _app;
};
