/*
 * Holds a plot axis within optional bounds and extents by correcting its range after a change. The
 * axis signal and a new setting both lead to _enforce, which has limited work out the permitted
 * range from the stored limits and writes it back only if it differs.
 */
#include "ui/viewLimits.h"

#include <algorithm>
#include <cmath>

namespace {

void take(std::optional<double>& limit, const std::optional<double>& given) {
    if (!given) return;
    limit = std::isfinite(*given) ? given : std::nullopt;
}

}  // namespace

ViewLimits::ViewLimits(QCPAxis* axis) : _axis(axis) {
    connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange&) { _enforce(); });
}

void ViewLimits::set(const Setting& setting) {
    take(_limits.y_min, setting.y_min);
    take(_limits.y_max, setting.y_max);
    take(_limits.min_y_range, setting.min_y_range);
    take(_limits.max_y_range, setting.max_y_range);
    _enforce();
}

void ViewLimits::_enforce() {
    if (_enforcing) return;
    const QCPRange range = _axis->range();
    const QCPRange allowed = limited(range, _limits);
    if (allowed == range) return;
    // setRange emits rangeChanged before it returns, so this method is entered again; the flag
    // ends that nested call at once.
    _enforcing = true;
    _axis->setRange(allowed);
    _enforcing = false;
}

QCPRange ViewLimits::limited(const QCPRange& range, const Setting& limits) {
    double lower = range.lower, upper = range.upper;
    if (!std::isfinite(lower) || !std::isfinite(upper)) return range;

    std::optional<double> max_extent = limits.max_y_range;
    // Bounds 0 and 10 cut a maximum of 20 to 10; a wider range shifted off one bound would cross
    // the other.
    if (limits.y_min && limits.y_max && *limits.y_max >= *limits.y_min) {
        const double between = *limits.y_max - *limits.y_min;
        max_extent = max_extent ? std::min(*max_extent, between) : between;
    }
    const double extent = upper - lower;
    double wanted = extent;
    if (limits.min_y_range && wanted < *limits.min_y_range) wanted = *limits.min_y_range;
    if (max_extent && wanted > *max_extent) wanted = *max_extent;
    if (wanted != extent) {
        const double centre = 0.5 * (lower + upper);
        lower = centre - 0.5 * wanted;
        upper = centre + 0.5 * wanted;
    }

    // Both ends move equally, keeping the extent: with y_min 0, -2 to 4 becomes 0 to 6.
    if (limits.y_min && lower < *limits.y_min) {
        upper += *limits.y_min - lower;
        lower = *limits.y_min;
    }
    if (limits.y_max && upper > *limits.y_max) {
        lower -= upper - *limits.y_max;
        upper = *limits.y_max;
    }
    return QCPRange(lower, upper);
}
