#pragma once
#include <QHash>
#include <QLabel>
#include <QSize>
#include <QString>

// A word-wrapped rich-text label holding a table whose numbers change at every cycle while
// its rows and columns stay: its sizes (the layout's hints and the height the table needs)
// are those of the first text of the same shape, the text with every digit as 0, so that
// new numbers are drawn without laying the whole table out three more times for the
// window's layout. Laying a rich-text table out is most of what a label change costs.
// Its least width is none: the table takes the width of its column (the window's), so it
// never makes the rows wider than the window.
class TableLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TableLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // The height the label's text needs laid out `width` pixels wide (unbounded when
    // negative), with room for the label's border: a table keeps its rows at any window
    // height. Kept per shape when the label is a TableLabel.
    static int table_height(const QLabel& label, int width);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    struct Sizes {
        QSize hint, minimum;
        QHash<int, int> height_for_width, table_height;
    };
    Sizes& _sizes() const;

    mutable QHash<QString, Sizes> _by_shape;
};
