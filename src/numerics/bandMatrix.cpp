/*
 * Solves each row from unknowns already found to its right, so every diagonal entry must be
 * non-zero.
 */
#include "numerics/bandMatrix.h"

#include <algorithm>

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

std::vector<double> back_substitute(const Band& a, const std::vector<double>& z) {
    const std::size_t rows = a.rows();
    std::vector<double> c(rows);
    for (std::size_t r = rows; r-- > 0;) {
        double store = z[r];
        // Clipped at the last row: with width 4 and 10 rows, row 8 reaches one entry.
        const std::size_t reach = std::min(a.width() - 1, rows - 1 - r);
        for (std::size_t l = 1; l <= reach; ++l) store -= c[r + l] * a.at(r, l);
        c[r] = store / a.at(r, 0);
    }
    return c;
}

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
