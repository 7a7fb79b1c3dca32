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

// Qt's X11 painting has no image format for the colour-mapped visuals of shallower displays: the
// window would stay black.
constexpr int kLeastDepth = 15;

int ScreenDepth(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem > 0; xcb_screen_next(&it), --screenNumber) {
        if (screenNumber == 0)
            return it.data->root_depth;
    }
    return 0;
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
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    const bool failed = xcb_connection_has_error(connection) != 0;
    const int depth = failed ? 0 : ScreenDepth(connection, screenNumber);
    xcb_disconnect(connection);
    if (!failed) {
        if (depth >= kLeastDepth)
            return {};
        return "the display has a colour depth of " + std::to_string(depth) +
               " bits; the window needs " + std::to_string(kLeastDepth) + " bits or more";
    }
    if (!chosen && WaylandUsable())
        return {};
    if (!display || !*display)
        return "cannot open a display: DISPLAY is not set";
    return std::string("cannot open display \"") + display + "\"";
}
