#pragma once
#include <QPushButton>

// A push button whose width comes from its column, not from its text: a text that grows
// (the overtones a run will track) never moves the controls beside it. A text wider than
// the button is shown up to an ellipsis; the button's minimum width holds `least`.
class ElidingButton : public QPushButton {
    Q_OBJECT
  public:
    explicit ElidingButton(const QString& least, QWidget* parent = nullptr);

    // The text as the button shows it at its current width.
    QString shown_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSize _size_for(const QString& text) const;
    QString _least;
};
