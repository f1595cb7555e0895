#pragma once
#include <QComboBox>

// A combo box that never asks its column for the width of its entries and never cuts its
// current text without saying so: where the text is wider than the box, it is shown up to
// an ellipsis, and the whole text comes as the tool tip.
class ElidingComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The current text as the box shows it at its current width.
    QString shown_text() const;
    // Whether the current text is cut at the box's current width.
    bool elided() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRect _text_area() const;
};
