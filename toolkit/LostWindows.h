#pragma once
// A window of the program that another X client destroys (a script's `xdotool windowclose`, a
// panel gone wrong) ends as if it had been closed: a message box ends its modal state as its close
// box would, the main window ends the program as a close does. Qt alone would keep the widget as
// if it were shown, with nothing on the screen: a box's modal state would never end. The errors
// that Qt's later requests on the window that is gone bring are the program's own to drop. On X11
// only: no other client can destroy a program's windows elsewhere.

#include <QAbstractNativeEventFilter>

#include <functional>
#include <memory>

class QWidget;

// Installs the watch on the Qt application, which keeps it until it is destroyed; none where the
// platform is not X11. `mainWindow` tells the main window while there is one.
std::unique_ptr<QAbstractNativeEventFilter> WatchLostWindows(std::function<QWidget*()> mainWindow);
