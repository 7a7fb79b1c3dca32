#pragma once
// What the window needs of the process's limits, tried before Qt starts. Qt survives a shortage
// of none of them: GLib aborts when it cannot make its wakeup descriptors, the X connection waits
// forever for a reply whose descriptor it could not take, and where one of Qt's helper threads
// cannot start, whoever hands it work waits for it forever. Tried here, while nothing waits yet,
// a shortage ends the start-up with one line that names it.

#include "app/PlatformOrder.h"

#include <string>
#include <vector>

// Empty when the process can have the descriptors, the address space and the threads the window
// needs on whichever of the platforms Qt will try takes it; else the line to end with.
std::string ProcessLimitShortage(const std::vector<PlatformTry>& platforms);

// Empty while the process has room to load a platform plugin and connect to its display; else the
// line for a platform that failed for want of memory, which is not the display's fault.
std::string MemoryShortage();
