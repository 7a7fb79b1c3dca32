#pragma once
// Whether the window system that Qt is about to use can be reached. Qt aborts the process when it
// cannot open its display; the frame asks first and ends with a clear message instead.

#include <string>

// Empty when the display can be opened or another platform than X11 is chosen (by -platform or
// QT_QPA_PLATFORM, or a Wayland session); else the line to print before exiting.
std::string DisplayProblem(int argc, char** argv);
