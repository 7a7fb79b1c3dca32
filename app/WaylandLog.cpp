/*
 * Hands libwayland's client log to Qt as warnings, so Qt's current message handler receives them.
 */
#include "app/WaylandLog.h"

#include <QLoggingCategory>
#include <QString>

#include <wayland-client-core.h>

#include <cstdarg>

namespace {

Q_LOGGING_CATEGORY(waylandLog, "wayland")

void OnWaylandMessage(const char* format, va_list args)
{
    QString text = QString::vasprintf(format, args);
    // Qt ends the line itself; a newline kept here would add an empty one.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    qCWarning(waylandLog).noquote() << text;
}

} // namespace

void RouteWaylandLog()
{
    wl_log_set_handler_client(OnWaylandMessage);
}
