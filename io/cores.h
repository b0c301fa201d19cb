#pragma once

namespace io {

// How many cores this process may run on: those its affinity allows (a
// cpuset, taskset), else what the machine has; at least one.
unsigned UsableCores();

}  // namespace io
