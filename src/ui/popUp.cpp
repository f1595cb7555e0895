#include "ui/popUp.h"

#include "ui/dialogPlacement.h"

namespace {
PopUp::Responder& responder() {
    static PopUp::Responder installed;
    return installed;
}
}  // namespace

void PopUp::set_responder(Responder r) {
    responder() = std::move(r);
}

QMessageBox::StandardButton PopUp::_ask(QMessageBox& box) {
    DialogPlacement::keep_on_screen(&box);
    if (responder()) return responder()(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void PopUp::warning(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
    _ask(box);
}

bool PopUp::question(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No,
                    parent);
    // Escape and the title bar's close button both press No, and so does Enter: a yes
    // here may end a run, so it is never the answer given without looking.
    box.setEscapeButton(QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return _ask(box) == QMessageBox::Yes;
}
