#pragma once
#include "app/controlTarget.h"

class MainWindow;

// The control port on the windows: a start is START with the overtones and the mean
// length of the command chosen as the overtone dialog would choose them (without
// overtones: the windows' own choice), a stop is STOP, and the windows draw what the port
// added at once. A start the windows would refuse with a message box (no calibration yet)
// is refused to the client instead, so the port never waits for a dialog.
class WindowControl : public ControlTarget {
  public:
    explicit WindowControl(MainWindow& window) : _window(window) {}

    std::string program() const override { return "windows"; }
    Worker* worker() override;
    bool running() const override;
    std::optional<std::string> start(const StartRequest& request) override;
    void stop() override;
    void changed() override;

  private:
    MainWindow& _window;
};
