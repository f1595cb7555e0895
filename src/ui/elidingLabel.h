#pragma once
#include <QLabel>
#include <QString>

// A rich-text label that never asks its column for the width of its text and never cuts
// a text without saying so: where the text is wider than the label, it is shown up to an
// ellipsis and the whole text comes as the tool tip. text() is always the whole text.
// One line only.
class ElidingLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // Whether the text is cut at the label's current width.
    bool elided() const;
    // The text as plain text, the way the tool tip shows it.
    QString plain_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // The document shown in `width` pixels, cut with an ellipsis where needed.
    struct Shown;
    Shown _shown(int width) const;
};
