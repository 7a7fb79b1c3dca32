#pragma once
// Whether the window system that Qt is about to use can be reached and painted on. Qt aborts the
// process when it cannot open its display, and paints nothing on an X display of fewer than 15
// bits per pixel; the frame asks first and ends with a clear message instead.

#include <string>

// Empty when the X display can be opened and has 15 or more bits per pixel, another platform than X11 is chosen (-platform,
// QT_QPA_PLATFORM), or Qt will take the Wayland session; else the line to print before exiting.
std::string DisplayProblem(int argc, char** argv);
