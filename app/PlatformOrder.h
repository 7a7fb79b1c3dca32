#pragma once
// The platforms that Qt 6 tries at start-up, in its order, and the display each of them opens, by
// the rules Qt applies before it loads a plugin: the last -platform option, else QT_QPA_PLATFORM,
// else the session's own (Wayland where WAYLAND_DISPLAY is set, even empty, or XDG_SESSION_TYPE is
// "wayland", then X11 whether DISPLAY is set or not); a list separated by ";" is tried entry by
// entry until one starts. Qt itself makes the choice; the frame needs the list only
// to say what could not be reached when none of them starts.

#include <string>
#include <vector>

struct PlatformTry {
    // The plugin's name in lower case, as Qt looks it up, without its ":" arguments.
    std::string name;
    // The display that the platform connects to: for X11 the -display option or DISPLAY, for
    // Wayland WAYLAND_DISPLAY or its default "wayland-0"; empty for the other platforms and for an
    // X11 without DISPLAY.
    std::string display;

    bool IsX11() const { return name == "xcb"; }
    bool IsWayland() const { return name.starts_with("wayland"); }
};

// From the command line (before Qt has taken its options from it) and the environment.
std::vector<PlatformTry> QtPlatformOrder(int argc, char** argv);
