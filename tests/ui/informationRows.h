#pragma once
#include "ui/mainWindow_ui.h"

#include <QLabel>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <string>

// What of the information window's rows the user cannot read at the window's present
// width. The rows scroll up and down only, so whatever lies right of the view is out of
// sight: the rows wider than the view, a shown row that reaches past it, and a table cell
// broken over lines (a number broken in two reads as two numbers). A cell whose figure and
// error are joined by an invisible break (a zero-width space) may stand on two lines.
// Empty when every column and line is in sight.
namespace informationRows {

inline bool cells_unbroken(const QLabel& label, int width) {
    QTextDocument document;
    document.setDefaultFont(label.font());
    document.setDocumentMargin(0);
    document.setTextWidth(width);
    document.setHtml(label.text());
    document.size();  // lays it out
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (!QTextCursor(b).currentTable()) continue;
        const int allowed = b.text().contains(QChar(0x200b)) ? 2 : 1;
        if (b.layout()->lineCount() > allowed) return false;
    }
    return true;
}

// The least width at which no cell of the label's tables is broken, for the message.
inline int least_unbroken_width(const QLabel& label) {
    int low = 1, high = 2000;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (cells_unbroken(label, middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

inline std::string cut(const Ui_Info& info) {
    const QWidget* view = info.scrollArea->viewport();
    std::string cut;
    if (info.rowsWidget->width() > view->width())
        cut += "rows " + std::to_string(info.rowsWidget->width()) + " wide in a view of " +
               std::to_string(view->width()) + "\n";
    for (const QLabel* label : info.rowsWidget->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(info.rowsWidget)) continue;
        const std::string name = label->text().left(48).toStdString();
        const int right = label->mapTo(view, QPoint(label->width(), 0)).x();
        if (right > view->width())
            cut += name + " reaches " + std::to_string(right) + " of " +
                   std::to_string(view->width()) + "\n";
        const int room = label->contentsRect().width();
        if (label->wordWrap() && !cells_unbroken(*label, room))
            cut += name + " breaks a cell in " + std::to_string(room) + " pixels (needs " +
                   std::to_string(least_unbroken_width(*label)) + ")\n";
    }
    return cut;
}

}  // namespace informationRows
