#pragma once
// A property that must hold for every input: a violation is reported and aborts, so that
// libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property violated: %s (%s)\n", __FILE__, __LINE__, what, \
                         #condition);                                                             \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)
