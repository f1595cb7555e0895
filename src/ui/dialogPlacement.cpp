#include "ui/dialogPlacement.h"

#include "ui/windowPlacement.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// How long after opening the desktop may still frame and place the dialog: its moves
// in that time are corrected, later ones are the user's.
constexpr qint64 settling_ms = 2000;

qint64 now_ms() {
    return QDeadlineTimer::current().deadline();
}

QMargins frame_of(const QWidget& window) {
    const QRect f = window.frameGeometry();
    const QRect g = window.geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

QRect area_for(const QWidget& dialog) {
    const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen* screen = parent && parent->isVisible() ? parent->screen() : dialog.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void DialogPlacement::keep_on_screen(QWidget* dialog) {
    if (dialog) new DialogPlacement(dialog);
}

DialogPlacement::DialogPlacement(QWidget* dialog) : QObject(dialog), _dialog(dialog) {
    dialog->installEventFilter(this);
}

bool DialogPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _dialog) return false;
    switch (event->type()) {
        case QEvent::Show:
            // Sent before the dialog is mapped.
            _shown_at_ms = now_ms();
            _place_before_shown();
            // Without a window manager no frame comes and nothing else moves it; with one,
            // the frame may come without a move of the dialog.
            QTimer::singleShot(200, this, [this] { _keep_inside(); });
            break;
        case QEvent::Hide:
            _shown_at_ms = -1;
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (_shown_at_ms >= 0 && now_ms() - _shown_at_ms < settling_ms)
                QTimer::singleShot(0, this, [this] { _keep_inside(); });
            break;
        default:
            break;
    }
    return false;
}

void DialogPlacement::_place_before_shown() {
    const QRect area = area_for(*_dialog);
    if (area.isEmpty()) return;
    // The parent's frame is the best guess of the dialog's: both are drawn by the same
    // desktop. Without a shown parent, room for a usual frame is kept.
    const QWidget* parent = _dialog->parentWidget() ? _dialog->parentWidget()->window() : nullptr;
    const bool over_parent = parent && parent->isVisible();
    const QMargins frame = over_parent ? frame_of(*parent) : WindowPlacement::usual_frame();
    QRect framed(_dialog->pos(), _dialog->size().grownBy(frame));
    // A dialog not yet placed opens centred over its parent (or the screen), as Qt would
    // place it; the filter runs before Qt's own centring, which a move here replaces.
    if (!_dialog->testAttribute(Qt::WA_Moved))
        framed.moveCenter(over_parent ? parent->frameGeometry().center() : area.center());
    // move() places a top-level window's frame.
    _dialog->move(WindowPlacement::kept_inside(framed, area).topLeft());
}

void DialogPlacement::_keep_inside() {
    if (!_dialog->isVisible()) return;
    const QRect area = area_for(*_dialog);
    if (area.isEmpty()) return;
    const QRect framed = _dialog->frameGeometry();
    const QRect inside = WindowPlacement::kept_inside(framed, area);
    // move() places the frame's top-left corner of a framed top-level window.
    if (inside != framed) _dialog->move(inside.topLeft());
}
