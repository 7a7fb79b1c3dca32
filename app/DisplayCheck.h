#pragma once
// Whether the screen of the platform that Qt has chosen can show the window: Qt's X11 painting has
// no image format for the colour-mapped visuals of displays of fewer than 15 bits per pixel (the
// window would stay black), and a platform without a screen cannot show one at all. Asked once the
// Qt application exists, so that the answer is about the platform Qt really took.

#include <string>

// Empty when the primary screen has 15 or more bits per pixel; else the line to end with.
std::string DisplayProblem();
