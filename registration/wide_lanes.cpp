/*
 * Asks the processor once for AVX2, or answers false where the loops are not built.
 */
#include "registration/wide_lanes.h"

namespace registration {

bool WideLanes() {
#if defined(MOSARO_WIDE_LANES)
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
#else
    return false;
#endif
}

}  // namespace registration
