// The line for a platform that failed for want of memory, under a limit of address space just
// above what the process has mapped (`short`) or with room (`room`). Prints the line, or "room".
//   memory_shortage_probe short | room

#include "app/ProcessLimits.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "short") == 0) {
        unsigned long long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%llu", &pages) != 1)
            return 2;
        std::fclose(statm);
        const rlimit limit {pages * sysconf(_SC_PAGESIZE) + (1u << 20), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 2;
    } else if (std::strcmp(argv[1], "room") != 0) {
        return 2;
    }
    const std::string line = MemoryShortage();
    std::puts(line.empty() ? "room" : line.c_str());
    return 0;
}
