#include "app/DisplayCheck.h"

#include <QDir>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The value of a Qt option given as "-name value" or "--name value" or "-name=value".
const char* Option(int argc, char** argv, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-')
            continue;
        arg += arg[1] == '-' ? 2 : 1;
        if (std::strncmp(arg, name, length) != 0)
            continue;
        if (arg[length] == '=')
            return arg + length + 1;
        if (arg[length] == '\0' && i + 1 < argc)
            return argv[i + 1];
    }
    return nullptr;
}

// Qt prefers Wayland where the session offers it and its plugin is installed.
bool WaylandUsable()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland)
        return false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

} // namespace

std::string DisplayProblem(int argc, char** argv)
{
    const char* platform = Option(argc, argv, "platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    const bool chosen = platform && *platform;
    if (chosen && std::strncmp(platform, "xcb", 3) != 0)
        return {};

    const char* display = Option(argc, argv, "display");
    if (!display)
        display = std::getenv("DISPLAY");
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (!failed || (!chosen && WaylandUsable()))
        return {};
    if (!display || !*display)
        return "cannot open a display: DISPLAY is not set";
    return std::string("cannot open display \"") + display + "\"";
}
