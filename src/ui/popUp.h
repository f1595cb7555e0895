#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The two modal message boxes of the program: a warning with one OK button and a yes/no
// question. Stateless apart from the test responder.
class PopUp {
  public:
    static void warning(QWidget* parent, const QString& title, const QString& message);
    // True only for Yes: No, Enter, Escape and closing the box all answer false.
    static bool question(QWidget* parent, const QString& title, const QString& message);

    // Answers boxes without a person (tests): receives the box fully built, as it would be
    // shown, and returns the button the user would have pressed. An empty function
    // restores the real modal boxes.
    using Responder = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
    static void set_responder(Responder responder);

  private:
    static QMessageBox::StandardButton _ask(QMessageBox& box);
};
