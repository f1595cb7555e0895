#pragma once
#include <qcustomplot.h>
#include <array>

// The welcome texts in the empty frequency/dissipation plot: a greeting and three notes,
// each in its own point size, wrapped to the plot's width and stacked from its top third
// down so that none is cut or touches another at any window size. They stay until the
// first drawing of a run's data removes them for good.
class WelcomeTexts {
  public:
    // Sets the still empty plot's axes to span 0 to 1, where the texts sit.
    explicit WelcomeTexts(QCPAxisRect* rect);

    bool shown() const { return _items[0] != nullptr; }
    // Wraps and stacks the texts for the plot's size of the last layout.
    void lay_out();
    void remove();
    // Greeting first; null once removed.
    const std::array<QCPItemText*, 4>& items() const { return _items; }

  private:
    QCPAxisRect* _rect;
    std::array<QCPItemText*, 4> _items{};
};
