#pragma once
// How many threads this process has, from /proc: for the start-up's trial of its helper threads
// and for the tests that check drawing starts none.

#include <dirent.h>

// The threads of this process, or -1 where /proc cannot tell.
inline int ThreadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}
