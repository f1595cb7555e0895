#include "ui/tableLabel.h"

#include <QEvent>
#include <QTextDocument>

#include <cmath>

namespace {

// Digits are as wide as each other in the window's fonts, so a text of the same shape
// takes the same room; signs, dashes and the number of digits still count.
QString shape_of(QString text) {
    for (QChar& c : text)
        if (c.isDigit()) c = QLatin1Char('0');
    return text;
}

// A table whose shapes keep changing (signs flipping) keeps at most this many.
constexpr int shapes_kept = 16;

int laid_out_height(const QLabel& label, int width) {
    QTextDocument document;
    document.setDefaultFont(label.font());
    if (width >= 0) document.setTextWidth(width);
    document.setHtml(label.text());
    return int(std::ceil(document.size().height())) + 4;
}

}  // namespace

TableLabel::TableLabel(QWidget* parent) : QLabel(parent) {}

TableLabel::Sizes& TableLabel::_sizes() const {
    // The label's own settings take other room too; they come with the key.
    const QString shape =
        QString("%1 %2 %3 %4|").arg(int(alignment())).arg(wordWrap()).arg(margin()).arg(indent()) +
        shape_of(text());
    auto found = _by_shape.find(shape);
    if (found != _by_shape.end()) return *found;
    if (_by_shape.size() >= shapes_kept) _by_shape.clear();
    Sizes& sizes = _by_shape[shape];
    // A table shares out the width it is given among its columns, so it asks for none of
    // its own: the label's own guess (the longest words of a rich text, or a shape of the
    // golden ratio) made the window's rows wider than the window, and cut every row at the
    // right edge. The tables are as wide as the column; where that is too narrow for a
    // table, a cell wraps at its breaks, and past them only that table is cut.
    sizes.minimum = QSize(0, QLabel::minimumSizeHint().height());
    sizes.hint = QLabel::sizeHint();
    return sizes;
}

QSize TableLabel::sizeHint() const {
    return _sizes().hint;
}

QSize TableLabel::minimumSizeHint() const {
    return _sizes().minimum;
}

int TableLabel::heightForWidth(int width) const {
    QHash<int, int>& heights = _sizes().height_for_width;
    auto found = heights.find(width);
    if (found == heights.end()) found = heights.insert(width, QLabel::heightForWidth(width));
    return *found;
}

int TableLabel::table_height(const QLabel& label, int width) {
    const auto* table = qobject_cast<const TableLabel*>(&label);
    if (!table) return laid_out_height(label, width);
    QHash<int, int>& heights = table->_sizes().table_height;
    auto found = heights.find(width);
    if (found == heights.end()) found = heights.insert(width, laid_out_height(label, width));
    return *found;
}

void TableLabel::changeEvent(QEvent* event) {
    // A new font, style sheet or border takes other room.
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            _by_shape.clear();
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}
