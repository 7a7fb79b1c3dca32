#pragma once
// How many processors this process may run on.

// Counts the CPUs in the process's affinity mask (taskset, cgroup cpusets), not the machine's: a
// process held to two CPUs gains nothing from fifteen threads. At least 1.
int UsableCpuCount();
