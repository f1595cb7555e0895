#include "numerics/smoothingSpline.h"

// The knot search rotates four points side by side with AVX2 where the processor has it
// (x86, GCC or Clang; chosen when the program runs); the plain rotations are the
// reference and serve everywhere else.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && \
    !defined(LUNARO_PLAIN_ROTATIONS)
#define LUNARO_WIDE_ROTATIONS 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t k = SmoothingSpline::kDegree;
constexpr std::size_t k1 = k + 1;     // B-splines non-zero on one knot interval
constexpr std::size_t k2 = k + 2;     // band width once the jump rows are added
constexpr std::size_t nmin = 2 * k1;  // knots of the plain cubic polynomial
constexpr double kTolerance = 0.001;  // |fp - s| below tolerance * s is close enough
constexpr int kMaxSmoothingIterations = 20;

using Basis = std::array<double, k1>;

// Two and four doubles in one vector register; their operations work lane by lane.
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));

// Triangular band matrix, `width` entries per row: at(r, 0) is the diagonal of row r and
// at(r, j) the entry j places to its right.
class Band {
  public:
    Band(std::size_t rows, std::size_t width) : width_(width), data_(rows * width, 0.0) {}
    double& at(std::size_t r, std::size_t j) { return data_[r * width_ + j]; }
    double at(std::size_t r, std::size_t j) const { return data_[r * width_ + j]; }
    double* row(std::size_t r) { return data_.data() + r * width_; }
    const double* row(std::size_t r) const { return data_.data() + r * width_; }
    std::size_t rows() const { return data_.size() / width_; }
    std::size_t width() const { return width_; }
    // Keeps rows below `rows`; rows added are zero.
    void resize(std::size_t rows) { data_.resize(rows * width_, 0.0); }

  private:
    std::size_t width_;
    std::vector<double> data_;
};

struct Rotation {
    double cos;
    double sin;
};

// The rotation that zeroes `pivot` against the diagonal element `diag`, which becomes the
// rotated length. The hypotenuse is scaled by the larger operand to avoid overflow.
[[gnu::always_inline]] inline Rotation givens(double pivot, double& diag) {
    const double store = std::fabs(pivot);
    double dd;
    if (store >= diag) {
        dd = store * std::sqrt(1.0 + (diag / pivot) * (diag / pivot));
    } else {
        dd = diag * std::sqrt(1.0 + (pivot / diag) * (pivot / diag));
    }
    const Rotation rot{diag / dd, pivot / dd};
    diag = dd;
    return rot;
}

// u belongs to the row being rotated in, v to the triangle.
[[gnu::always_inline]] inline void rotate(const Rotation& rot, double& u, double& v) {
    const double old_u = u;
    const double old_v = v;
    v = rot.cos * old_v + rot.sin * old_u;
    u = rot.cos * old_u - rot.sin * old_v;
}

#if defined(LUNARO_WIDE_ROTATIONS)
// Four lanes of the rotations above, side by side. Vector IEEE operations round each lane
// exactly as the scalar ones, so a lane computes the same doubles as givens and rotate.
namespace wide {

#define LUNARO_WIDE [[gnu::always_inline, gnu::target("avx2")]] inline

// givens() per lane, without its branch. The diagonal is never negative, so the quotient
// there (diagonal by pivot, or pivot by diagonal) has the magnitude of the smaller of
// |pivot| and the diagonal by the larger, and its square is the same double. Returns the
// new diagonal.
LUNARO_WIDE __m256d givens(__m256d pivot, __m256d diag, __m256d& cos, __m256d& sin) {
    const __m256d store = _mm256_andnot_pd(_mm256_set1_pd(-0.0), pivot);
    const __m256d larger = _mm256_max_pd(diag, store);
    const __m256d ratio = _mm256_div_pd(_mm256_min_pd(store, diag), larger);
    const __m256d dd = _mm256_mul_pd(
        larger, _mm256_sqrt_pd(_mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(ratio, ratio))));
    cos = _mm256_div_pd(diag, dd);
    sin = _mm256_div_pd(pivot, dd);
    return dd;
}

// rotate() in every lane, leaving u and v as they are.
LUNARO_WIDE void rotated(__m256d cos, __m256d sin, __m256d u, __m256d v, __m256d& new_u,
                         __m256d& new_v) {
    new_v = _mm256_add_pd(_mm256_mul_pd(cos, v), _mm256_mul_pd(sin, u));
    new_u = _mm256_sub_pd(_mm256_mul_pd(cos, u), _mm256_mul_pd(sin, v));
}

// rotate() per lane; the lanes set in `keep` (bit i for lane i) keep u and v.
template <int keep>
LUNARO_WIDE void rotate(__m256d cos, __m256d sin, __m256d& u, __m256d& v) {
    __m256d new_u;
    __m256d new_v;
    rotated(cos, sin, u, v, new_u, new_v);
    v = _mm256_blend_pd(new_v, v, keep);
    u = _mm256_blend_pd(new_u, u, keep);
}

// rotate() in the lanes set in `live` only.
LUNARO_WIDE void rotate(__m256d cos, __m256d sin, __m256d live, __m256d& u, __m256d& v) {
    __m256d new_u;
    __m256d new_v;
    rotated(cos, sin, u, v, new_u, new_v);
    v = _mm256_blendv_pd(v, new_v, live);
    u = _mm256_blendv_pd(u, new_u, live);
}

// (value, lanes[0], lanes[1], lanes[2]): the lanes moved one place on, a value entering.
LUNARO_WIDE __m256d enter(double value, __m256d lanes) {
    return _mm256_blend_pd(_mm256_permute4x64_pd(lanes, _MM_SHUFFLE(2, 1, 0, 0)),
                           _mm256_set1_pd(value), 1);
}

LUNARO_WIDE double last(__m256d lanes) {
    const __m128d high = _mm256_extractf128_pd(lanes, 1);
    return _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
}

LUNARO_WIDE double lane(__m256d lanes, int i) {
    alignas(32) double out[4];
    _mm256_store_pd(out, lanes);
    return out[i];
}

#undef LUNARO_WIDE

}  // namespace wide

bool wide_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

// The k1 B-splines non-zero at x on knot interval l (t[l] <= x < t[l + 1]).
[[gnu::always_inline]] inline Basis bspline_values(const std::vector<double>& t, std::size_t l,
                                                   double x) {
    Basis h{};
    h[0] = 1.0;
    for (std::size_t j = 1; j <= k; ++j) {
        const Basis previous = h;
        h[0] = 0.0;
        for (std::size_t i = 1; i <= j; ++i) {
            const double right = t[l + i];
            const double left = t[l + i - j];
            if (right == left) {
                h[i] = 0.0;
                continue;
            }
            const double f = previous[i - 1] / (right - left);
            h[i - 1] += f * (right - x);
            h[i] = f * (x - left);
        }
    }
    return h;
}

// bspline_values for knots of the fit, where interval l is never empty (t[l] < t[l + 1]):
// then no span t[l+i] - t[l+i-j] is zero, and the recurrence, written out, carries out
// the same operations in the same order without its tests and copies. The spans are the
// same for every point of the interval and are taken once; V is a double or a vector of
// them, one point per lane (vector operations round each lane as scalar ones do).
class IntervalSpans {
  public:
    IntervalSpans(const double* t, std::size_t l)
        : tm2_(t[l - 2]),
          tm1_(t[l - 1]),
          t0_(t[l]),
          t1_(t[l + 1]),
          t2_(t[l + 2]),
          t3_(t[l + 3]),
          inverse10_(1.0 / (t1_ - t0_)),
          span1m1_(t1_ - tm1_),
          span20_(t2_ - t0_),
          span1m2_(t1_ - tm2_),
          span2m1_(t2_ - tm1_),
          span30_(t3_ - t0_) {}

    template <class V>
    [[gnu::always_inline]] void values(const V& x, V (&h)[k1]) const {
        // degree 1
        V f = V{} + inverse10_;  // in every lane
        V h0 = 0.0 + f * (t1_ - x);
        V h1 = f * (x - t0_);
        // degree 2
        f = h0 / span1m1_;
        h0 = 0.0 + f * (t1_ - x);
        const V g1 = f * (x - tm1_);
        f = h1 / span20_;
        h1 = g1 + f * (t2_ - x);
        V h2 = f * (x - t0_);
        // degree 3
        f = h0 / span1m2_;
        h[0] = 0.0 + f * (t1_ - x);
        const V e1 = f * (x - tm2_);
        f = h1 / span2m1_;
        h[1] = e1 + f * (t2_ - x);
        const V e2 = f * (x - tm1_);
        f = h2 / span30_;
        h[2] = e2 + f * (t3_ - x);
        h[3] = f * (x - t0_);
    }

  private:
    double tm2_, tm1_, t0_, t1_, t2_, t3_;
    double inverse10_, span1m1_, span20_, span1m2_, span2m1_, span30_;
};

// The knot interval and B-spline values of every data point, kept across the knot-search
// passes. On interval l the values depend only on the knots t[l-2] .. t[l+3]. Knots are
// only ever inserted, so the points of an interval all lay in one interval of the pass
// before; when that one had the same six knots, its points keep their values (recomputed,
// they would be the same doubles). A pass brings the points it rotates up to date before
// its rotations start, so their chains never wait for these divisions.
class BasisCache {
  public:
    explicit BasisCache(std::size_t m) : values_(m), intervals_(m) {}

    // Points from `begin` on, `begin` lying in interval l of the knots t. Points before
    // `begin` lie in intervals whose knots the pass left as they were.
    void update(const std::vector<double>& x, const std::vector<double>& t, std::size_t begin,
                std::size_t l) {
#if defined(LUNARO_WIDE_ROTATIONS)
        if (wide_available()) {
            update_wide(x, t, begin, l);
            return;
        }
#endif
        update_with<Pair>(x, t, begin, l);
    }
    const Basis& operator[](std::size_t p) const {
        return values_[p];
    }
    std::size_t interval(std::size_t p) const {
        return intervals_[p];
    }

  private:
#if defined(LUNARO_WIDE_ROTATIONS)
    [[gnu::target("avx2")]] void update_wide(const std::vector<double>& x,
                                             const std::vector<double>& t, std::size_t begin,
                                             std::size_t l) {
        update_with<Quad>(x, t, begin, l);
    }
#endif

    // update() with the points of an interval taken as many at a time as V has lanes.
    template <class V>
    [[gnu::always_inline]] void update_with(const std::vector<double>& x,
                                            const std::vector<double>& t, std::size_t begin,
                                            std::size_t l) {
        constexpr std::size_t width = sizeof(V) / sizeof(double);
        const std::size_t m = x.size();
        const std::size_t last = t.size() - k1 - 1;
        for (std::size_t p = begin; p < m;) {
            while (!(x[p] < t[l + 1]) && l != last) ++l;
            std::size_t end = p + 1;
            while (end < m && (x[end] < t[l + 1] || l == last)) ++end;
            const bool keep = !previous_.empty() && same_window(t, l, previous_, intervals_[p]);
            std::fill(intervals_.begin() + static_cast<std::ptrdiff_t>(p),
                      intervals_.begin() + static_cast<std::ptrdiff_t>(end), l);
            if (!keep) {
                const IntervalSpans spans(t.data(), l);
                std::size_t q = p;
                for (; q + width <= end; q += width) {
                    V at;
                    std::memcpy(&at, x.data() + q, sizeof at);
                    V h[k1];
                    spans.values(at, h);
                    for (std::size_t i = 0; i < width; ++i)
                        values_[q + i] = Basis{h[0][i], h[1][i], h[2][i], h[3][i]};
                }
                for (; q < end; ++q) {
                    double h[k1];
                    spans.values(x[q], h);
                    values_[q] = Basis{h[0], h[1], h[2], h[3]};
                }
            }
            p = end;
        }
        previous_ = t;
    }

    // Whether interval l of t and interval old_l of the knots before have the same knots
    // t[l-2] .. t[l+3].
    static bool same_window(const std::vector<double>& t, std::size_t l,
                            const std::vector<double>& before, std::size_t old_l) {
        for (std::size_t i = 0; i < 2 * k; ++i) {
            if (t[l + 1 - k + i] != before[old_l + 1 - k + i]) return false;
        }
        return true;
    }

    std::vector<Basis> values_;
    std::vector<std::size_t> intervals_;
    std::vector<double> previous_;  // knots of the last update
};

std::vector<double> back_substitute(const Band& a, const std::vector<double>& z) {
    const std::size_t rows = a.rows();
    std::vector<double> c(rows);
    for (std::size_t r = rows; r-- > 0;) {
        double store = z[r];
        const std::size_t reach = std::min(a.width() - 1, rows - 1 - r);
        for (std::size_t l = 1; l <= reach; ++l) store -= c[r + l] * a.at(r, l);
        c[r] = store / a.at(r, 0);
    }
    return c;
}

std::vector<double> full_knots(double xb, double xe, const std::vector<double>& interior) {
    std::vector<double> t(k1, xb);
    t.insert(t.end(), interior.begin(), interior.end());
    t.insert(t.end(), k1, xe);
    return t;
}

// Rows l-k .. l-1 of the triangle, their right-hand sides and the residual sum as they
// stood just before the first point of knot interval l was rotated in.
struct Checkpoint {
    static constexpr std::size_t kNoPoint = std::numeric_limits<std::size_t>::max();
    std::array<std::array<double, k1>, k> rows;
    std::array<double, k> z;
    double fp;
    std::size_t point = kNoPoint;  // first data point of the interval
};

// The rotations of one pass, from data point `begin` on. Each observation row is rotated
// into rows l-3 .. l of the triangle in k1 dependent steps, each a chain of divisions and
// a square root. Step s of point p only waits for step s of point p-1 (same or earlier
// row) and step s-1 of point p, so the steps are issued by anti-diagonals, in waves:
// point p takes step 0 while p-1 takes step 1, p-2 step 2 and p-3 step 3 (lane s holds
// the point taking step s). Every row still sees its rotations in point order, oldest
// point first within a wave, so the arithmetic, and so the result, is that of the plain
// loop. A lane without a point has all B-spline values zero, which makes each of its
// steps the identity (its residual adds +0 to a sum of squares).
//
// While the four points of a wave share one knot interval l, lane s works on row l-3+s:
// the four rows differ, so the four rotations are independent and run side by side in
// vector operations (run_uniform), with the rows held in registers. The waves around a
// knot, where lanes share rows, run one step after the other.
struct PassRotations {
    struct Row {
        Basis h;
        double rhs;
        std::size_t l;
        bool first;  // first point of its interval: its steps record the checkpoint
    };

    const double* y;
    const BasisCache& basis;
    double* a;
    double* z;
    Checkpoint* checkpoints;
    std::size_t m;
    std::size_t nk1;
    std::size_t begin;
    std::size_t l;  // interval of the last point started
    double fp;

    [[gnu::always_inline]] void start(Row& row, std::size_t p) {
        if (p >= m) {
            row.h = Basis{};
            row.rhs = 0.0;
            row.first = false;
            return;
        }
        const std::size_t before = l;
        l = basis.interval(p);
        row.h = basis[p];
        row.rhs = y[p];
        row.l = l;
        row.first = p == begin || l != before;
        if (row.first) checkpoints[l].point = p;
    }

    template <std::size_t step>
    [[gnu::always_inline]] void apply(Row& row) {
        const std::size_t r = row.l - k + step;
        double* ar = a + r * k1;
        if (row.first) {
            Checkpoint& cp = checkpoints[row.l];
            if constexpr (step < k) {
                std::copy(ar, ar + k1, cp.rows[step].begin());
                cp.z[step] = z[r];
            } else {
                cp.fp = fp;
            }
        }
        if (row.h[step] != 0.0) {
            const Rotation rot = givens(row.h[step], ar[0]);
            rotate(rot, row.rhs, z[r]);
            for (std::size_t i1 = step + 1; i1 < k1; ++i1) rotate(rot, row.h[i1], ar[i1 - step]);
        }
        if constexpr (step == k) fp += row.rhs * row.rhs;
    }

    void run() {
        std::array<Row, k1> lanes{};
        for (Row& row : lanes) row.l = k;
        for (std::size_t p = begin; p < m + k; ++p) {
            lanes[3] = lanes[2];
            lanes[2] = lanes[1];
            lanes[1] = lanes[0];
            start(lanes[0], p);
#if defined(LUNARO_WIDE_ROTATIONS)
            if (p < m && p >= begin + k && lanes[3].l == lanes[0].l && wide_available()) {
                p = run_uniform(lanes, p);
                continue;
            }
#endif
            apply<3>(lanes[3]);
            apply<2>(lanes[2]);
            apply<1>(lanes[1]);
            apply<0>(lanes[0]);
        }
    }

#if defined(LUNARO_WIDE_ROTATIONS)
    // The waves of one knot interval l, from point p on: lane s works on row l-3+s, so the
    // four rotations of a wave are independent and run side by side, the rows staying in
    // registers. Inside the interval the lanes are skewed by two points instead of one:
    // lane s takes step s of point p - 2s. A point's next step then comes two waves after
    // its previous one, so the chain of one rotation (divisions and a square root) no
    // longer paces the waves; only the row's diagonal, which the next point rotates
    // against, still does. Rows see their points in order all the same: within the
    // interval row l-3+s only takes step s.
    //
    // Lane state: u_j = h[s + j] of the lane's point for j <= 3 - s (the entries past h[3]
    // are never used) and its right-hand side. A lane whose pivot is zero keeps its
    // values, as the scalar step skips that rotation; a lane without a point is all zero.
    // The points of the one-point skew the scalar waves left (p - s before its step s)
    // enter where the two-point skew expects them, as lanes whose step due is already
    // done (pivot zero); the ones that have passed the wave are empty. After the last
    // point of the interval, empty points are fed in until all in flight are through, so
    // the scalar waves start from empty lanes. Returns the last point started.
    [[gnu::target("avx2")]] std::size_t run_uniform(std::array<Row, k1>& lanes, std::size_t p) {
        struct Wave {
            __m256d u[k1];
            __m256d rhs;
        };
        const std::size_t interval = lanes[0].l;
        double* rows = a + (interval - k) * k1;
        double* zr = z + (interval - k);
        const __m256d zero = _mm256_setzero_pd();

        __m256d d[k1];
        for (std::size_t j = 0; j < k1; ++j) {
            d[j] = _mm256_set_pd(rows[3 * k1 + j], rows[2 * k1 + j], rows[k1 + j], rows[j]);
        }
        __m256d zq = _mm256_loadu_pd(zr);

        // This wave: p fresh in lane 0, p-2 (steps 0, 1 done) in lane 1, lanes 2, 3 empty.
        const Basis& hp = lanes[0].h;
        const Basis& h2 = lanes[2].h;
        Wave cur{{_mm256_set_pd(0.0, 0.0, 0.0, hp[0]), _mm256_set_pd(0.0, 0.0, h2[2], hp[1]),
                  _mm256_set_pd(0.0, 0.0, h2[3], hp[2]), _mm256_set_pd(0.0, 0.0, 0.0, hp[3])},
                 _mm256_set_pd(0.0, 0.0, lanes[2].rhs, lanes[0].rhs)};
        // As if left by the wave before: p-1 after step 0 in lane 0, p-3 (steps 0 .. 2
        // done) in lane 1, lanes 2, 3 empty.
        const Basis& h1 = lanes[1].h;
        const Basis& h3 = lanes[3].h;
        Wave prev{{zero, _mm256_set_pd(0.0, 0.0, 0.0, h1[1]), _mm256_set_pd(0.0, 0.0, h3[3], h1[2]),
                   _mm256_set_pd(0.0, 0.0, 0.0, h1[3])},
                  _mm256_set_pd(0.0, 0.0, lanes[3].rhs, lanes[1].rhs)};
        // Only the oldest point can open the interval, and what is added to the residual
        // sum before it reaches lane 3 is zero.
        if (lanes[3].first) checkpoints[interval].fp = fp;

        std::size_t drain = 0;  // empty points fed after the interval's last one
        for (;;) {
            __m256d cos;
            __m256d sin;
            const __m256d idle = _mm256_cmp_pd(cur.u[0], zero, _CMP_EQ_OQ);
            if (_mm256_movemask_pd(idle) == 0) {
                // Every lane rotates: no lane masks but those of the rows' ends.
                d[0] = wide::givens(cur.u[0], d[0], cos, sin);
                wide::rotate<0>(cos, sin, cur.rhs, zq);
                wide::rotate<0b1000>(cos, sin, cur.u[1], d[1]);
                wide::rotate<0b1100>(cos, sin, cur.u[2], d[2]);
                wide::rotate<0b1110>(cos, sin, cur.u[3], d[3]);
            } else {
                const __m256d live = _mm256_cmp_pd(cur.u[0], zero, _CMP_NEQ_UQ);
                d[0] = _mm256_blendv_pd(d[0], wide::givens(cur.u[0], d[0], cos, sin), live);
                wide::rotate(cos, sin, live, cur.rhs, zq);
                wide::rotate(cos, sin, _mm256_blend_pd(live, zero, 0b1000), cur.u[1], d[1]);
                wide::rotate(cos, sin, _mm256_blend_pd(live, zero, 0b1100), cur.u[2], d[2]);
                wide::rotate(cos, sin, _mm256_blend_pd(live, zero, 0b1110), cur.u[3], d[3]);
            }

            const double residual = wide::last(cur.rhs);
            fp += residual * residual;

            // The next wave: the lanes of the wave before move one lane on, a point enters.
            Basis h{};
            double rhs = 0.0;
            if (drain == 0) {
                const std::size_t q = p + 1;
                if (q < m && basis.interval(q) == interval) {
                    h = basis[q];
                    rhs = y[q];
                    p = q;
                } else {
                    drain = 1;
                }
            } else if (++drain > 2 * k) {
                break;
            }
            Wave next;
            for (std::size_t j = 0; j < k; ++j) next.u[j] = wide::enter(h[j], prev.u[j + 1]);
            next.u[k] = wide::enter(h[k], zero);
            next.rhs = wide::enter(rhs, prev.rhs);
            prev = cur;
            cur = next;
        }

        for (std::size_t j = 0; j < k1; ++j) {
            for (int s = 0; s < 4; ++s)
                rows[static_cast<std::size_t>(s) * k1 + j] = wide::lane(d[j], s);
        }
        _mm256_storeu_pd(zr, zq);
        for (Row& row : lanes) {
            row.h = Basis{};
            row.rhs = 0.0;
            row.first = false;
        }
        return p;
    }
#endif
};

// The least-squares spline on fixed knots, by Givens rotations of one observation row
// after the other into a triangular band (never the normal equations).
//
// The knot search refits after inserting knots, and the triangle's rows, right-hand side
// and residual sum after the points left of the first changed knot window are those of
// the previous pass: row r only ever sees the points of intervals r .. r + k, in point
// order, with B-spline values that depend on the knots t[l-2] .. t[l+3] of their interval
// l alone. So each pass records, for every interval l, the state of the rows its points
// are about to rotate into (l-k .. l-1; rows before are final, rows from l on still
// zero) and the residual sum just before its first point, and the next pass resumes from
// the last interval its new knots leave untouched: the same rotations in the same order
// on the same doubles, so the result is that of a fit from scratch.
class LeastSquares {
  public:
    Band a{0, k1};          // triangular observation matrix
    std::vector<double> z;  // rotated right-hand side
    std::vector<double> c;  // coefficients
    double fp = 0.0;        // residual sum of squares

    void fit(const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<double>& t, BasisCache& basis);

  private:
    std::vector<double> previous_;         // knots of the previous pass
    std::vector<Checkpoint> checkpoints_;  // per knot interval l
};

void LeastSquares::fit(const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& t, BasisCache& basis) {
    const std::size_t nk1 = t.size() - k1;
    const std::size_t m = x.size();

    // Intervals before l0 keep their points and their B-spline values.
    std::size_t l0 = k;
    const std::size_t common = std::min(t.size(), previous_.size());
    std::size_t same = 0;
    while (same < common && t[same] == previous_[same]) ++same;
    if (same > 2 * k && same - k < checkpoints_.size() &&
        checkpoints_[same - k].point != Checkpoint::kNoPoint) {
        l0 = same - k;
    }
    a.resize(nk1);
    z.resize(nk1);
    checkpoints_.resize(nk1);
    std::size_t begin = 0;
    if (l0 > k) {
        const Checkpoint& cp = checkpoints_[l0];
        for (std::size_t s = 0; s < k; ++s) {
            std::copy(cp.rows[s].begin(), cp.rows[s].end(), a.row(l0 - k + s));
            z[l0 - k + s] = cp.z[s];
        }
        fp = cp.fp;
        begin = cp.point;
    } else {
        l0 = k;
        fp = 0.0;
        std::fill(a.row(0), a.row(0) + k * k1, 0.0);
        std::fill(z.begin(), z.begin() + k, 0.0);
    }
    std::fill(a.row(l0), a.row(0) + nk1 * k1, 0.0);
    std::fill(z.begin() + static_cast<std::ptrdiff_t>(l0), z.end(), 0.0);
    for (std::size_t l = l0; l < nk1; ++l) checkpoints_[l].point = Checkpoint::kNoPoint;

    basis.update(x, t, begin, l0);
    PassRotations pass{y.data(), basis, a.row(0), z.data(), checkpoints_.data(),
                       m,        nk1,   begin,    l0,       fp};
    pass.run();
    fp = pass.fp;
    previous_ = t;
    c = back_substitute(a, z);
}

// Calls f(squared residual, crossed) for every data point in order, `crossed` telling
// that the point is the first one of its knot interval after the first (it lies on an
// interior knot). Two points of one interval are evaluated side by side, each lane
// rounding as the scalar evaluation does.
template <class F>
void for_each_residual(const std::vector<double>& y, const std::vector<double>& c,
                       const BasisCache& basis, F&& f) {
    const std::size_t m = y.size();
    std::size_t previous = basis.interval(0);
    const auto single = [&](std::size_t it) {
        const std::size_t l = basis.interval(it);
        double term = 0.0;
        for (std::size_t j = 0; j < k1; ++j) term += c[l - k + j] * basis[it][j];
        const double r = term - y[it];
        f(r * r, l != previous);
        previous = l;
    };
    std::size_t it = 0;
    for (; it + 1 < m; it += 2) {
        const std::size_t l = basis.interval(it);
        if (basis.interval(it + 1) != l) {
            single(it);
            single(it + 1);
            continue;
        }
        const Basis& h0 = basis[it];
        const Basis& h1 = basis[it + 1];
        Pair term{0.0, 0.0};
        for (std::size_t j = 0; j < k1; ++j) term += c[l - k + j] * Pair{h0[j], h1[j]};
        const Pair r = term - Pair{y[it], y[it + 1]};
        const Pair square = r * r;
        f(square[0], l != previous);
        f(square[1], false);
        previous = l;
    }
    if (it < m) single(it);
}

// Residual sum per knot interval; a point on a knot counts half to each side.
std::vector<double> interval_residuals(const std::vector<double>& y, const std::vector<double>& c,
                                       const BasisCache& basis) {
    std::vector<double> fpint;
    fpint.reserve(c.size() - k);
    double part = 0.0;
    for_each_residual(y, c, basis, [&](double term, bool crossed) {
        part += term;
        if (crossed) {
            const double store = term * 0.5;
            fpint.push_back(part - store);
            part = store;
        }
    });
    fpint.push_back(part);
    return fpint;
}

// Knot intervals as the knot search sees them: interior knots, data points strictly
// inside each interval, residual sum of each interval.
struct KnotSearch {
    std::vector<double> interior;
    std::vector<std::size_t> inside;
    std::vector<double> fpint;

    // Splits the interval with the largest residual sum (the first of equal ones) that
    // still holds a data point, at its middle data point. False when there is none.
    bool split_worst(const std::vector<double>& x) {
        double fpmax = 0.0;
        std::size_t number = 0;
        std::size_t maxpt = 0;
        std::size_t maxbeg = 0;
        bool found = false;
        std::size_t begin = 0;  // data index on the interval's left knot
        for (std::size_t j = 0; j < fpint.size(); ++j) {
            if (inside[j] != 0 && fpint[j] > fpmax) {
                fpmax = fpint[j];
                number = j;
                maxpt = inside[j];
                maxbeg = begin;
                found = true;
            }
            begin += inside[j] + 1;
        }
        if (!found) return false;
        const std::size_t ihalf = maxpt / 2 + 1;
        const double am = static_cast<double>(maxpt);
        const std::size_t left_points = ihalf - 1;
        const std::size_t right_points = maxpt - ihalf;
        interior.insert(interior.begin() + static_cast<std::ptrdiff_t>(number), x[maxbeg + ihalf]);
        inside[number] = left_points;
        inside.insert(inside.begin() + static_cast<std::ptrdiff_t>(number) + 1, right_points);
        fpint[number] = fpmax * static_cast<double>(left_points) / am;
        fpint.insert(fpint.begin() + static_cast<std::ptrdiff_t>(number) + 1,
                     fpmax * static_cast<double>(right_points) / am);
        return true;
    }
};

// How many knots the next pass adds: guided by how much the last additions lowered fp,
// at least half and at most twice the previous number.
std::size_t next_knot_count(std::size_t nplus, double fp, double fpold, double s, double acc) {
    const double twice = 2.0 * static_cast<double>(nplus);
    double npl1 = twice;
    if (fpold - fp > acc)
        npl1 = std::min(twice, static_cast<double>(nplus) * (fp - s) / (fpold - fp));
    const std::size_t guided = static_cast<std::size_t>(std::max(0.0, std::trunc(npl1)));
    return std::min(2 * nplus, std::max({guided, nplus / 2, std::size_t{1}}));
}

// Jumps of the third derivative of the B-splines at the interior knots, one row of k2
// entries per knot, scaled by the number of intervals per unit length.
Band jump_matrix(const std::vector<double>& t) {
    const std::size_t n = t.size();
    const std::size_t nk1 = n - k1;
    Band b(n - nmin, k2);
    const double fac = static_cast<double>(nk1 - k) / (t[nk1] - t[k]);
    std::array<double, 2 * k1> d{};
    for (std::size_t l = k1; l < nk1; ++l) {
        const std::size_t r = l - k1;
        for (std::size_t j = 0; j < k1; ++j) {
            d[j] = t[l] - t[l - k1 + j];
            d[k1 + j] = t[l] - t[l + j + 1];
        }
        for (std::size_t j = 0; j < k2; ++j) {
            double prod = d[j];
            for (std::size_t i = 1; i <= k; ++i) prod = prod * d[j + i] * fac;
            b.at(r, j) = (t[r + j + k1] - t[r + j]) / prod;
        }
    }
    return b;
}

// The root p of fp(p) = s by rational interpolation through three points, keeping the
// bracket (p1, f1 > 0), (p3, f3 < 0); p3 < 0 stands for infinity.
double rational_root(double& p1, double& f1, double p2, double f2, double& p3, double& f3) {
    double p;
    if (p3 < 0.0) {
        p = (p1 * (f1 - f3) * f2 - p2 * (f2 - f3) * f1) / ((f1 - f2) * f3);
    } else {
        const double h1 = f1 * (f2 - f3);
        const double h2 = f2 * (f3 - f1);
        const double h3 = f3 * (f1 - f2);
        p = -(p1 * p2 * h3 + p2 * p3 * h1 + p3 * p1 * h2) / (p1 * h1 + p2 * h2 + p3 * h3);
    }
    if (f2 < 0.0) {
        p3 = p2;
        f3 = f2;
    } else {
        p1 = p2;
        f1 = f2;
    }
    return p;
}

struct Smoothed {
    std::vector<double> c;
    double fp;
};

// The second stage: on the final knots, the penalised least-squares spline whose residual
// sum is s, found by iterating on the weight p of the observations against the jump
// penalty.
Smoothed smooth(const std::vector<double>& y, const std::vector<double>& t, const LeastSquares& ls,
                const BasisCache& basis, double fp0, double s) {
    const double acc = kTolerance * s;
    const std::size_t nk1 = t.size() - k1;
    const std::size_t n8 = t.size() - nmin;
    const Band b = jump_matrix(t);

    double p1 = 0.0;
    double f1 = fp0 - s;
    double p3 = -1.0;
    double f3 = ls.fp - s;
    double diagonal_sum = 0.0;
    for (std::size_t r = 0; r < nk1; ++r) diagonal_sum += ls.a.at(r, 0);
    double p = static_cast<double>(nk1) / diagonal_sum;
    bool ich1 = false;
    bool ich3 = false;

    // Jump row `it` is rotated into rows it, it+1, ... of G, one after the other, and each
    // row of G must see the jump rows in order. The step of jump row it into row j only
    // waits for its step into row j-1 and for the step of jump row it-1 into row j, so the
    // steps are taken in waves of equal it + j: the steps of a wave are independent of
    // each other (the processor overlaps their chains), and every row of G still sees the
    // same rotations in the same order as row after row.
    struct JumpRow {
        std::array<double, k2> h;
        double yi;
        bool active;
    };
    std::vector<JumpRow> jumps(n8);
    Band g(nk1, k2);
    std::vector<double> c;

    Smoothed result{ls.c, ls.fp};
    for (int iter = 1; iter <= kMaxSmoothingIterations; ++iter) {
        const double pinv = 1.0 / p;
        for (std::size_t r = 0; r < nk1; ++r) {
            for (std::size_t j = 0; j < k1; ++j) g.at(r, j) = ls.a.at(r, j);
            g.at(r, k1) = 0.0;
        }
        c = ls.z;
        for (std::size_t it = 0; it < n8; ++it) {
            for (std::size_t i = 0; i < k2; ++i) jumps[it].h[i] = b.at(it, i) * pinv;
            jumps[it].yi = 0.0;
            jumps[it].active = true;
        }
        for (std::size_t wave = 0; wave + 1 < n8 + nk1; ++wave) {
            const std::size_t first = wave >= nk1 ? wave - (nk1 - 1) : 0;
            const std::size_t last = std::min(n8 - 1, wave / 2);
            for (std::size_t it = first; it <= last; ++it) {
                JumpRow& row = jumps[it];
                if (!row.active) continue;
                std::array<double, k2>& h = row.h;
                const std::size_t j = wave - it;
                // Once the row is used up, the remaining rotations are the identity.
                if (h[0] == 0.0 && h[1] == 0.0 && h[2] == 0.0 && h[3] == 0.0 && h[4] == 0.0) {
                    row.active = false;
                    continue;
                }
                const Rotation rot = givens(h[0], g.at(j, 0));
                rotate(rot, row.yi, c[j]);
                if (j == nk1 - 1) {
                    row.active = false;
                    continue;
                }
                const std::size_t i2 = j + 1 > n8 ? nk1 - 1 - j : k1;
                for (std::size_t i = 0; i < i2; ++i) {
                    rotate(rot, h[i + 1], g.at(j, i + 1));
                    h[i] = h[i + 1];
                }
                h[i2] = 0.0;
            }
        }
        result.c = back_substitute(g, c);
        double fp = 0.0;
        for_each_residual(y, result.c, basis, [&](double term, bool) { fp += term; });
        result.fp = fp;

        const double fpms = fp - s;
        if (std::fabs(fpms) < acc || iter == kMaxSmoothingIterations) break;
        const double p2 = p;
        const double f2 = fpms;
        if (!ich3) {
            if (f2 - f3 <= acc) {  // p too large: the residual is still below s
                p3 = p2;
                f3 = f2;
                p = p * 0.04;
                if (p <= p1) p = p1 * 0.9 + p2 * 0.1;
                continue;
            }
            if (f2 < 0.0) ich3 = true;
        }
        if (!ich1) {
            if (f1 - f2 <= acc) {  // p too small: the residual is still above s
                p1 = p2;
                f1 = f2;
                p = p / 0.04;
                if (p3 < 0.0) continue;
                if (p >= p3) p = p2 * 0.1 + p3 * 0.9;
                continue;
            }
            if (f2 > 0.0) ich1 = true;
        }
        // fp(p) decreases in p; leaving the bracket means rounding has taken over.
        if (f2 >= f1 || f2 <= f3) break;
        p = rational_root(p1, f1, p2, f2, p3, f3);
    }
    return result;
}

}  // namespace

SmoothingSpline::SmoothingSpline(std::vector<double> knots, std::vector<double> coefficients)
    : t_(std::move(knots)), c_(std::move(coefficients)) {
    if (t_.size() < nmin || c_.size() != t_.size() - k1) {
        throw std::invalid_argument("smoothing spline: knot and coefficient counts do not match");
    }
    if (!std::is_sorted(t_.begin(), t_.end())) {
        throw std::invalid_argument("smoothing spline: knots must not decrease");
    }
}

SmoothingSpline SmoothingSpline::fit(const std::vector<double>& x, const std::vector<double>& y,
                                     double s) {
    if (x.size() != y.size())
        throw std::invalid_argument("smoothing spline: x and y differ in length");
    if (x.size() < k1) throw std::invalid_argument("smoothing spline: fewer than four points");
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (!(x[i] > x[i - 1])) {
            throw std::invalid_argument("smoothing spline: x must increase strictly");
        }
    }
    if (!(s > 0.0))
        throw std::invalid_argument("smoothing spline: smoothing factor must be positive");

    const std::size_t m = x.size();
    const double acc = kTolerance * s;
    // With m + k + 1 knots the spline interpolates the data; the method's knot storage
    // has the same bound (the larger of m + k + 1 and 2k + 3, which is m + k + 1 here).
    const std::size_t limit = std::min(m + k1, std::max(m + k + 1, 2 * k + 3));

    KnotSearch search{{}, {m - 2}, {}};
    BasisCache basis(m);
    LeastSquares ls;
    double fp0 = 0.0;
    double fpold = 0.0;
    std::size_t nplus = 0;
    auto finish = [](std::vector<double> t, std::vector<double> c, double fp) {
        SmoothingSpline spline(std::move(t), std::move(c));
        spline.fp_ = fp;
        return spline;
    };
    for (;;) {
        std::vector<double> t = full_knots(x.front(), x.back(), search.interior);
        const std::size_t n = t.size();
        ls.fit(x, y, t, basis);
        if (n == nmin) fp0 = ls.fp;
        const double fpms = ls.fp - s;
        if (std::fabs(fpms) < acc) return finish(std::move(t), std::move(ls.c), ls.fp);
        if (fpms < 0.0) {
            if (n == nmin) return finish(std::move(t), std::move(ls.c), ls.fp);
            Smoothed sm = smooth(y, t, ls, basis, fp0, s);
            return finish(std::move(t), std::move(sm.c), sm.fp);
        }
        if (n >= limit) return finish(std::move(t), std::move(ls.c), ls.fp);

        nplus = n == nmin ? 1 : next_knot_count(nplus, ls.fp, fpold, s, acc);
        fpold = ls.fp;
        search.fpint = interval_residuals(y, ls.c, basis);
        std::size_t added = 0;
        while (added < nplus && search.split_worst(x)) {
            ++added;
            if (search.interior.size() + nmin >= limit) break;
        }
        // Nothing left to split (all residual sums zero or NaN): more passes would not help.
        if (added == 0) return finish(std::move(t), std::move(ls.c), ls.fp);
    }
}

std::size_t SmoothingSpline::interval(double x) const {
    const std::size_t nk1 = c_.size();
    const auto first = t_.begin() + static_cast<std::ptrdiff_t>(k1);
    const auto last = t_.begin() + static_cast<std::ptrdiff_t>(nk1);
    return static_cast<std::size_t>(std::upper_bound(first, last, x) - t_.begin()) - 1;
}

double SmoothingSpline::operator()(double x) const {
    const std::size_t l = interval(x);
    const Basis h = bspline_values(t_, l, x);
    double value = 0.0;
    for (std::size_t j = 0; j < k1; ++j) value += c_[l - k + j] * h[j];
    return value;
}
