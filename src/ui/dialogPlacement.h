#pragma once
#include <QObject>

class QWidget;

// Keeps a dialog or message box wholly on the free area of its screen when it opens, at
// the size it has. Qt centres a dialog over its parent and guesses the frame the desktop
// will draw around it; near the bottom of a small screen, or with a taller frame than
// guessed, part of it (its buttons) ends below the screen. The dialog is placed by its
// frame before it is shown, from the frame the parent window has (a window manager draws
// both alike), and moved onto the area again once the desktop has framed it, for as long
// as it has just opened; later moves are the user's and stay as they are.
//
// Main thread only. The watcher is a child of the dialog and goes with it.
class DialogPlacement : public QObject {
  public:
    static void keep_on_screen(QWidget* dialog);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit DialogPlacement(QWidget* dialog);
    void _place_before_shown();
    void _keep_inside();

    QWidget* _dialog;
    qint64 _shown_at_ms = -1;  // monotonic clock; -1 while hidden
};
