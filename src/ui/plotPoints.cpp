#include "ui/plotPoints.h"

#include <algorithm>
#include <cmath>

namespace {

bool same(const QCPGraphData& a, const QCPGraphData& b) {
    return a.key == b.key && (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
}

bool same_points(const QCPGraphDataContainer& data, const QVector<QCPGraphData>& points) {
    if (data.size() != points.size()) return false;
    auto it = data.constBegin();
    for (const QCPGraphData& p : points)
        if (!same(*it++, p)) return false;
    return true;
}

}  // namespace

namespace PlotPoints {

Change show_history(QCPGraph* graph, const std::vector<double>& t, const std::vector<double>& y,
                    double offset, double scale, double shown_after) {
    const std::size_t n = std::min(t.size(), y.size());
    const auto shown = [&](std::size_t i) { return std::isfinite(t[i]) && t[i] > shown_after; };
    const auto point = [&](std::size_t i) { return QCPGraphData(t[i], (y[i] - offset) * scale); };
    QCPGraphDataContainer& data = *graph->data();

    std::size_t count = 0, oldest = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (shown(i)) {
            ++count;
            oldest = i;
        }
    if (count == 0) {
        const bool had = !data.isEmpty();
        data.clear();
        return had ? Change::rebuilt : Change::none;
    }

    // The samples newer than the graph's newest point, newest first and in time order;
    // the next one must be that very point, and what is left of the graph once the samples
    // older than the ring's oldest are gone must be the rest of the history, from its
    // oldest sample on. Anything else (a new reference, Clear Plots, a step of the wall
    // clock, a new run) rebuilds the graph.
    if (!data.isEmpty()) {
        const QCPGraphData newest = *(data.constEnd() - 1);
        std::size_t m = 0;
        while (m < n && shown(m) && t[m] > newest.key && (m == 0 || t[m] < t[m - 1])) ++m;
        if (m < n && shown(m) && (m == 0 || t[m] < t[m - 1]) && same(point(m), newest)) {
            const int before = data.size();
            data.removeBefore(t[oldest]);
            if (std::size_t(data.size()) + m == count && same(*data.constBegin(), point(oldest))) {
                if (m == 0) return data.size() != before ? Change::appended : Change::none;
                QVector<QCPGraphData> added(static_cast<int>(m));
                for (std::size_t i = 0; i < m; ++i) added[int(i)] = point(m - 1 - i);
                data.add(added, true);
                return Change::appended;
            }
        }
    }

    QVector<QCPGraphData> points;
    points.reserve(int(count));
    for (std::size_t i = n; i-- > 0;)
        if (shown(i)) points.append(point(i));
    const bool sorted =
        std::is_sorted(points.begin(), points.end(), qcpLessThanSortKey<QCPGraphData>);
    data.set(points, sorted);
    return Change::rebuilt;
}

bool show_curve(QCPGraph* graph, const std::vector<double>& x, const std::vector<double>& y) {
    QCPGraphDataContainer& data = *graph->data();
    if (x.size() != y.size()) {
        const bool had = !data.isEmpty();
        data.clear();
        return had;
    }
    QVector<QCPGraphData> points(int(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) points[int(i)] = QCPGraphData(x[i], y[i]);
    const bool sorted = std::is_sorted(x.begin(), x.end());
    if (sorted && same_points(data, points)) return false;
    data.set(points, sorted);
    return true;
}

}  // namespace PlotPoints
