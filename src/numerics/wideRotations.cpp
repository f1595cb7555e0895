/*
 * Asks the processor for AVX2 on the first call and keeps the answer afterwards.
 */
#include "numerics/wideRotations.h"

#if defined(LUNARO_WIDE_ROTATIONS)
namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

bool wide_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
#endif
