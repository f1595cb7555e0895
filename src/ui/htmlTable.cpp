#include "ui/htmlTable.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

QString cell_text(const QTextTableCell& cell) {
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // Line and paragraph breaks inside a cell arrive as separators; a cell is one text.
    // A table nested in the cell is framed by Qt's private frame markers, which are no
    // characters of the page: they separate like a line break.
    QString text = cursor.selectedText();
    text.replace(QChar(0xfdd0), QLatin1Char(' '));  // QTextBeginningOfFrame
    text.replace(QChar(0xfdd1), QLatin1Char(' '));  // QTextEndOfFrame
    // A zero-width space only lets a line break there; it is no character of the text.
    text.remove(QChar(0x200b));
    return text.simplified();
}

void collect(QTextFrame* frame, QVector<HtmlTable::Grid>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            HtmlTable::Grid grid;
            for (int r = 0; r < table->rows(); ++r) {
                QStringList row;
                for (int c = 0; c < table->columns(); ++c) row << cell_text(table->cellAt(r, c));
                grid << row;
            }
            tables << grid;
        }
        collect(child, tables);
    }
}

}  // namespace

QVector<HtmlTable::Grid> HtmlTable::read_all(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    QVector<Grid> tables;
    collect(document.rootFrame(), tables);
    return tables;
}

QString HtmlTable::text(const Grid& grid) {
    QStringList cells;
    for (const QStringList& row : grid) cells << row;
    return cells.join(' ');
}
