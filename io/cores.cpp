/*
 * Counts the cores the calling thread's affinity mask allows, not all the machine has.
 */
#include "io/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace io {

unsigned UsableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // hardware_concurrency may return 0 for unknown; the result stays at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace io
