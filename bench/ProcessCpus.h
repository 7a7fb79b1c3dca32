#pragma once
// The CPUs this process may run on, in order: the benchmarks pin their runs to the first k of them.

#include <sched.h>

#include <vector>

inline std::vector<int> ProcessCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}
