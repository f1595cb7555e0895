#pragma once
#include "numerics/evenGrid.h"
#include "numerics/smoothingSpline.h"

#include <cstddef>
#include <limits>
#include <vector>

// A smoothing spline sampled at `count` evenly spaced positions from its lower to its
// upper end (EvenGrid). Millions of samples per sweep are read once each, so every knot
// interval's cubic is turned once into powers of (x - left knot): a sample then costs a
// subtraction and three multiply-adds, and a pass over all samples walks the intervals
// in step with the positions. Agrees with SmoothingSpline::operator() to rounding (about
// 1e-15 relative); every sample of this class, in whichever order it is read, is computed
// by the same expression and is therefore the same double.
class SplineSampler {
public:
    SplineSampler(const SmoothingSpline& spline, std::size_t count);

    std::size_t size() const { return grid_.size(); }
    const EvenGrid& positions() const { return grid_; }

    // Sample i. `piece` is a cursor owned by the caller (any start value will do); reading
    // neighbouring samples moves it by at most a step, so a walk costs O(1) per sample.
    double value(std::size_t i, std::size_t& piece) const {
        const double x = grid_[i];
        piece = locate(x, piece);
        return pieces_[piece](x);
    }

    // f(i, sample i) for i = 0 .. size - 1 in order, in one pass over the knot intervals
    // and without allocating.
    template <class F>
    void for_each(F&& f) const {
        const std::size_t count = grid_.size();
        if (count == 0) return;
        const std::size_t last = count - 1;
        const double step = grid_.step();
        const double start = grid_.start();
        std::size_t i = 0;
        for (std::size_t l = 0; l < pieces_.size() && i < last; ++l) {
            const Piece piece = pieces_[l];
            const double end = l + 1 < pieces_.size() ? pieces_[l + 1].left
                                                      : std::numeric_limits<double>::infinity();
            for (; i < last; ++i) {
                const double x = static_cast<double>(i) * step + start;  // as EvenGrid
                if (!(x < end)) break;
                f(i, piece(x));
            }
        }
        std::size_t cursor = pieces_.size() - 1;
        f(last, value(last, cursor));
    }

    std::vector<double> materialise() const;

private:
    struct Piece {
        double left;
        double a0, a1, a2, a3;  // cubic in u = x - left, lowest power first
        double operator()(double x) const {
            const double u = x - left;
            return ((a3 * u + a2) * u + a1) * u + a0;
        }
    };

    // The last piece whose left end is at or before x (the first piece for anything
    // before it), searched from `piece`.
    std::size_t locate(double x, std::size_t piece) const {
        if (piece >= pieces_.size()) piece = pieces_.size() - 1;
        while (piece > 0 && x < pieces_[piece].left) --piece;
        while (piece + 1 < pieces_.size() && !(x < pieces_[piece + 1].left)) ++piece;
        return piece;
    }

    std::vector<Piece> pieces_;
    EvenGrid grid_;
};
