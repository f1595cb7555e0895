#include "ui/elidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <memory>

namespace {

const QString ellipsis = QStringLiteral("\u2026");

std::unique_ptr<QTextDocument> document(const QString& text, const QFont& font,
                                        Qt::TextFormat format) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    if (format == Qt::PlainText)
        doc->setPlainText(text);
    else
        doc->setHtml(text);
    return doc;
}

// The first `keep` characters, in their own formats, followed by the ellipsis if asked.
std::unique_ptr<QTextDocument> cut(const QTextDocument& whole, int keep, bool with_ellipsis) {
    std::unique_ptr<QTextDocument> doc(whole.clone());
    QTextCursor cursor(doc.get());
    cursor.setPosition(keep);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (with_ellipsis) cursor.insertText(ellipsis);
    return doc;
}

}  // namespace

struct ElidingLabel::Shown {
    std::unique_ptr<QTextDocument> doc;
    bool cut = false;
};

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    // The column's width comes from the layout's stretch, never from this text: a
    // changing status text must not move the controls around it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

ElidingLabel::Shown ElidingLabel::_shown(int width) const {
    Shown shown;
    shown.doc = document(text(), font(), textFormat());
    if (shown.doc->idealWidth() <= width) return shown;
    // Blanks that pad a caption out may be cut without a word lost.
    QString plain = shown.doc->toPlainText();
    int words_end = plain.size();
    while (words_end > 0 && plain.at(words_end - 1).isSpace()) --words_end;
    if (cut(*shown.doc, words_end, false)->idealWidth() <= width) return shown;
    // The longest start that fits with the ellipsis.
    int low = 0, high = words_end;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (cut(*shown.doc, middle, true)->idealWidth() <= width)
            low = middle;
        else
            high = middle - 1;
    }
    shown.doc = cut(*shown.doc, low, true);
    shown.cut = true;
    return shown;
}

bool ElidingLabel::elided() const {
    return _shown(contentsRect().width()).cut;
}

QString ElidingLabel::plain_text() const {
    return document(text(), font(), textFormat())->toPlainText().simplified();
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
    const QRect area = contentsRect();
    Shown shown = _shown(area.width());
    if (!shown.cut) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event);  // the frame and the style sheet's box
    QPainter painter(this);
    painter.setClipRect(area);
    const double height = shown.doc->size().height();
    double top = area.top();
    if (alignment() & Qt::AlignVCenter) top += (area.height() - height) / 2.0;
    painter.translate(area.left(), top);
    shown.doc->drawContents(&painter);
}

bool ElidingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (elided())
            QToolTip::showText(help->globalPos(), plain_text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
