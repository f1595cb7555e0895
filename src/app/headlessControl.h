#pragma once
#include "app/controlTarget.h"
#include "app/headlessRun.h"

#include <memory>

class QEventLoop;

// A program without windows whose runs the control port starts and stops: it starts none
// by itself, and serves until it is interrupted. Each `start` is a headless run of the
// command line's choices (port, resonance, count, duration, export) with the command's
// overtones and mean length in place of --overtones and --average; a run ends on its
// count or duration as without the port, or on `stop`, and the next `start` begins another.
class HeadlessControl : public ControlTarget {
  public:
    HeadlessControl(HeadlessOptions defaults, RunContext context,
                    std::shared_ptr<const ReplayPorts> replay = nullptr);
    ~HeadlessControl() override;

    // Runs the event loop until interrupt. The exit status: the worst of the runs' own (0
    // without any run; a start refused through the port was told to its client, and said
    // on the console as "Control start refused: <why>").
    int exec();
    // Ends the run going, as an interrupt ends a headless run, and then the program.
    void interrupt();

    std::string program() const override { return "headless"; }
    Worker* worker() override { return _run ? _run->worker() : nullptr; }
    bool running() const override { return _run && !_run->finished(); }
    std::optional<std::string> start(const StartRequest& request) override;
    void stop() override;

  private:
    HeadlessOptions _defaults;
    RunContext _context;
    std::shared_ptr<const ReplayPorts> _replay;
    std::unique_ptr<HeadlessRun> _run;
    QEventLoop* _loop = nullptr;
    bool _interrupted = false;
    int _status = 0;
};
