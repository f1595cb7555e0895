#pragma once
#include "ui/popUp.h"

#include <QPushButton>
#include <QString>
#include <vector>

// Stands in for the user at the message boxes for its lifetime: records every box shown
// and answers with the button it was given.
class PopUpRecorder {
  public:
    struct Shown {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button;  // what Enter presses
    };

    explicit PopUpRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
        PopUp::set_responder([this](QMessageBox& box) {
            shown.push_back({box.icon(), box.windowTitle(), box.text(), box.standardButtons(),
                             box.standardButton(box.defaultButton())});
            return answer_;
        });
    }
    ~PopUpRecorder() { PopUp::set_responder({}); }
    PopUpRecorder(const PopUpRecorder&) = delete;
    PopUpRecorder& operator=(const PopUpRecorder&) = delete;

    void answer(QMessageBox::StandardButton a) { answer_ = a; }
    std::vector<Shown> shown;

  private:
    QMessageBox::StandardButton answer_;
};
