#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// The tables of an HTML page as grids of cell texts, read with Qt's rich-text importer
// (a real HTML reader, so markup inside cells, entities and odd spacing are handled the
// way a browser would). A cell spanning several places repeats its text in each; a
// zero-width space, which only allows a line break, is left out of a cell's text.
class HtmlTable {
  public:
    using Grid = QVector<QStringList>;  // rows of cell texts, all rows equally long

    // Every table in document order, nested tables after the one holding them.
    static QVector<Grid> read_all(const QString& html);

    // All cell texts of a grid, joined: what "the table's text" means when a table is
    // chosen by its content.
    static QString text(const Grid& grid);
};
