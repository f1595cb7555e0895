#pragma once
#include "numerics/evenGrid.h"
#include "numerics/firstMaximum.h"
#include "numerics/smoothingSpline.h"

#include <cstddef>
#include <vector>

// A smoothing spline sampled at `count` evenly spaced positions from its lower to its
// upper end (EvenGrid). Millions of samples per sweep are read, so every knot interval's
// cubic is turned once into powers of (x - left knot): a sample then costs a subtraction
// and three multiply-adds. Agrees with SmoothingSpline::operator() to rounding (about
// 1e-15 relative). Every access path computes sample i by the same expression from the
// same piece, so a sample is the same double whichever way it is read.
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

    // f(i, sample i) for i = 0 .. size - 1 in order, one pass over the knot intervals,
    // without allocating.
    template <class F>
    void for_each(F&& f) const {
        for (const Span& span : spans_) {
            const Piece piece = pieces_[span.piece];
            for (std::size_t i = span.begin; i < span.end; ++i) f(i, piece(position(i)));
        }
        if (size() > 0) {
            std::size_t cursor = pieces_.size() - 1;
            f(size() - 1, value(size() - 1, cursor));
        }
    }

    std::vector<double> materialise() const;

    // What FirstMaximum would find over all samples in order, without evaluating them
    // all: runs of samples whose cubic is provably below the best sample found so far are
    // skipped (bound with a rounding margin far above the evaluation error, so no sample
    // that could equal the maximum is ever skipped).
    FirstMaximum first_maximum() const;

  private:
    struct Piece {
        double left;
        double a0, a1, a2, a3;  // cubic in u = x - left, lowest power first
        double operator()(double x) const {
            const double u = x - left;
            return ((a3 * u + a2) * u + a1) * u + a0;
        }
    };
    // Samples [begin, end) lie on piece `piece`. The spans cover every sample but the last,
    // whose position is the grid's end itself rather than the step formula.
    struct Span {
        std::size_t piece;
        std::size_t begin;
        std::size_t end;
    };

    // Position of sample i < size() - 1: EvenGrid's formula, spelt out for the hot loops.
    double position(std::size_t i) const {
        return static_cast<double>(i) * grid_.step() + grid_.start();
    }

    // The last piece whose left end is at or before x (the first piece for anything
    // before it), searched from `piece`.
    std::size_t locate(double x, std::size_t piece) const {
        if (piece >= pieces_.size()) piece = pieces_.size() - 1;
        while (piece > 0 && x < pieces_[piece].left) --piece;
        while (piece + 1 < pieces_.size() && !(x < pieces_[piece + 1].left)) ++piece;
        return piece;
    }

    // An upper bound of every sample of [begin, end) on `piece`.
    double bound(const Span& run) const;

    std::vector<Piece> pieces_;
    std::vector<Span> spans_;
    bool finite_ = true;  // all piece coefficients finite
    EvenGrid grid_;
};
