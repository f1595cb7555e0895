#pragma once
#include <qcustomplot.h>
#include <QObject>
#include <optional>

// What one view's y axis may show, whether it ranges to its data or the user pans or
// zooms: the range stays between a lower and an upper bound and its extent between a
// minimum and a maximum. The limits are applied every time the axis range changes, so
// no caller has to remember them.
class ViewLimits : public QObject {
  public:
    // The limits one setting names; the ones left empty keep what they last received.
    struct Setting {
        std::optional<double> y_min, y_max, min_y_range, max_y_range;
    };

    explicit ViewLimits(QCPAxis* axis);

    // Changes only the limits the setting names and brings the current range within them.
    // A limit given as NaN or infinity means "no limit".
    void set(const Setting& setting);
    const Setting& current() const { return _limits; }

    // The range the limits allow instead of `range`: its extent is clamped first (the
    // maximum, narrowed to the distance between the bounds, wins over the minimum), keeping
    // its centre, then it is shifted inside the bounds.
    static QCPRange limited(const QCPRange& range, const Setting& limits);

  private:
    void _enforce();

    QCPAxis* _axis;
    Setting _limits;
    bool _enforcing = false;  // setRange inside rangeChanged re-enters once
};
