#pragma once

// Two and four doubles in one vector register; their operations work lane by lane and
// round each lane as the scalar operation does. They are a GCC and Clang extension, which
// the numerics library requires (src/numerics/CMakeLists.txt).
#if !defined(__GNUC__)
#error "the spline code needs GCC's vector extension (GCC or Clang)"
#endif

namespace spline_fit {

typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));

}  // namespace spline_fit
