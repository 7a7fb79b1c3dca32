#include "app/PlatformOrder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The value of the last "-name value" or "--name value" on the command line, as Qt reads its own
// options ("-name=value" is not one of them).
const char* LastOption(int argc, char** argv, const char* name)
{
    const char* value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-')
            continue;
        arg += arg[1] == '-' ? 2 : 1;
        if (std::strcmp(arg, name) == 0)
            value = argv[++i];
    }
    return value;
}

bool IsSet(const char* variable)
{
    return std::getenv(variable) != nullptr;
}

std::string Variable(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// Qt's own list when neither the command line nor QT_QPA_PLATFORM names one: a set variable counts
// even when it is empty.
std::string SessionPlatforms()
{
    std::string list;
    if (IsSet("WAYLAND_DISPLAY") || Variable("XDG_SESSION_TYPE") == "wayland")
        list = "wayland;";
    return list + "xcb";
}

} // namespace

std::vector<PlatformTry> QtPlatformOrder(int argc, char** argv)
{
    std::string list;
    if (const char* option = LastOption(argc, argv, "platform"))
        list = option;
    else if (const std::string variable = Variable("QT_QPA_PLATFORM"); !variable.empty())
        list = variable;
    else
        list = SessionPlatforms();

    const char* displayOption = LastOption(argc, argv, "display");
    const std::string x11Display = displayOption ? displayOption : Variable("DISPLAY");
    const std::string waylandDisplay =
        IsSet("WAYLAND_DISPLAY") ? Variable("WAYLAND_DISPLAY") : "wayland-0";

    std::vector<PlatformTry> order;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, std::min(list.find(':', start), end) - start);
        start = end + 1;
        if (name.empty())
            continue;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        PlatformTry entry{name, {}};
        if (entry.IsX11())
            entry.display = x11Display;
        else if (entry.IsWayland())
            entry.display = waylandDisplay;
        order.push_back(std::move(entry));
    }
    return order;
}
