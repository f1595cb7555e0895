#include "analysis/driftLine.h"

#include <cmath>
#include <stdexcept>

namespace {

// The line from sums about some origin: centred sums by the usual identities.
DriftLine from_sums(double n, double st, double sy, double stt, double sty, double syy, double t0,
                    double y0) {
    DriftLine line;
    line.points = static_cast<std::size_t>(n);
    if (n < 2) return line;
    const double mt = st / n, my = sy / n;
    line.mean_t = t0 + mt;
    line.mean_y = y0 + my;
    const double ctt = stt - st * mt;
    const double cty = sty - st * my;
    const double cyy = syy - sy * my;
    if (!(ctt > 0.0)) {
        if (std::isnan(ctt)) line.mean_y = DriftLine::nan;
        return line;
    }
    line.slope = cty / ctt;
    if (n < 3) return line;
    // Rounding may leave a hair below zero for points that lie on the line.
    const double ssr = std::max(0.0, cyy - line.slope * cty);
    const double variance = ssr / (n - 2.0);
    line.residual_sd = std::sqrt(variance);
    line.slope_se = std::sqrt(variance / ctt);
    if (std::isnan(cyy)) line.residual_sd = line.slope_se = DriftLine::nan;
    return line;
}

}  // namespace

DriftLine DriftLine::fit(const std::vector<double>& t, const std::vector<double>& y) {
    if (t.size() != y.size()) throw std::invalid_argument("a line needs as many times as values");
    if (t.empty()) return DriftLine{};
    const double n = static_cast<double>(t.size());
    double sum_t = 0.0, sum_y = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        sum_t += t[i];
        sum_y += y[i];
    }
    const double mt = sum_t / n, my = sum_y / n;
    double stt = 0.0, sty = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double dt = t[i] - mt, dy = y[i] - my;
        stt += dt * dt;
        sty += dt * dy;
        syy += dy * dy;
    }
    return from_sums(n, 0.0, 0.0, stt, sty, syy, mt, my);
}

void SlidingLine::add(double t, double y) {
    if (_points.empty()) {
        _t0 = t;
        _y0 = y;
    }
    _points.emplace_back(t, y);
    const double dt = t - _t0, dy = y - _y0;
    _st += dt;
    _sy += dy;
    _stt += dt * dt;
    _sty += dt * dy;
    _syy += dy * dy;
}

void SlidingLine::drop_before(double t) {
    while (!_points.empty() && (_points.front().first < t || _points.size() > max_points)) {
        const double dt = _points.front().first - _t0, dy = _points.front().second - _y0;
        _st -= dt;
        _sy -= dy;
        _stt -= dt * dt;
        _sty -= dt * dy;
        _syy -= dy * dy;
        _points.pop_front();
        ++_dropped;
    }
    // Once as many points have left as the window holds, the sums start again from its
    // first point: the origin stays within about two windows of every point, and what the
    // subtractions left over in rounding goes, at a cost of one point per point dropped.
    if (_dropped > 0 && _dropped >= _points.size()) _rebase();
}

void SlidingLine::_rebase() {
    _dropped = 0;
    _st = _sy = _stt = _sty = _syy = 0.0;
    if (_points.empty()) return;
    _t0 = _points.front().first;
    _y0 = _points.front().second;
    for (const auto& [t, y] : _points) {
        const double dt = t - _t0, dy = y - _y0;
        _st += dt;
        _sy += dy;
        _stt += dt * dt;
        _sty += dt * dy;
        _syy += dy * dy;
    }
}

DriftLine SlidingLine::line() const {
    return from_sums(static_cast<double>(_points.size()), _st, _sy, _stt, _sty, _syy, _t0, _y0);
}
