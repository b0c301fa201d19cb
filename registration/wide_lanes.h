#pragma once

// Where a line's words are counted 256 bits at a time (AVX2): the wide
// loops are built for x86-64 with GCC or clang, and run where the processor
// has AVX2; elsewhere the plain loops run.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MOSARO_WIDE_LANES 1
#endif

namespace registration {

// Whether the wide loops are built and this processor runs them.
bool WideLanes();

}  // namespace registration
