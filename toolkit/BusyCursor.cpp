#include "toolkit/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

// Qt sends the cursor change to the display server at once, on X11 and on Wayland alike, so it
// shows although the loop does not run until the handler ends.
BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
