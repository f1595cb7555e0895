#include "ui/elidingButton.h"

#include <QApplication>
#include <QStyleOptionButton>
#include <QStylePainter>

ElidingButton::ElidingButton(const QString& least, QWidget* parent)
    : QPushButton(parent), _least(least) {}

// The size the style gives a button of that text.
QSize ElidingButton::_size_for(const QString& text) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = text;
    const QSize content = fontMetrics().size(Qt::TextShowMnemonic, text);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize ElidingButton::sizeHint() const {
    // (QPushButton's own minimum size hint is its size hint: not asked here.)
    return _size_for(_least).expandedTo(QApplication::globalStrut());
}

QSize ElidingButton::minimumSizeHint() const {
    return sizeHint();
}

QString ElidingButton::shown_text() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The style's own padding around the text, as for a button of the least text.
    const int padding = _size_for(_least).width() - fontMetrics().horizontalAdvance(_least);
    const int room = std::max(0, std::min(area.width(), width() - padding));
    return fontMetrics().elidedText(text(), Qt::ElideRight, room);
}

void ElidingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown_text();
    painter.drawControl(QStyle::CE_PushButton, option);
}
