#include "app/PlatformFailure.h"

namespace {

// The loader's report that a platform has failed; its debug messages tell of attempts under way.
bool EndsAnAttempt(const StartupMessage& m)
{
    return m.category == "qt.qpa.plugin" && m.type != QtDebugMsg;
}

std::string Quoted(const std::string& text)
{
    return '"' + text + '"';
}

std::string Failure(const PlatformTry& platform, const std::string& cause)
{
    if (platform.IsX11()) {
        // Qt's cause ("could not connect to display") says no more than this.
        if (platform.display.empty())
            return "cannot open a display: DISPLAY is not set";
        return "cannot open display " + Quoted(platform.display);
    }
    std::string line = platform.IsWayland()
                           ? "cannot connect to Wayland display " + Quoted(platform.display)
                           : "cannot start platform " + Quoted(platform.name);
    if (!cause.empty())
        line += ": " + cause;
    return line;
}

} // namespace

std::string PlatformFailure(const std::vector<PlatformTry>& tried,
                            const std::vector<StartupMessage>& held, const std::string& fatal)
{
    // The first message of each attempt is its cause; the loader's report ends the attempt.
    std::vector<std::string> causes(1);
    for (const StartupMessage& m : held) {
        if (causes.back().empty() && m.type != QtDebugMsg)
            causes.back() = m.text;
        if (EndsAnAttempt(m))
            causes.emplace_back();
    }
    const std::size_t failed = causes.size() - 1;

    std::string line;
    const auto add = [&line](const std::string& part) { line += (line.empty() ? "" : "; ") + part; };
    for (std::size_t i = 0; i < failed && i < tried.size(); ++i)
        add(Failure(tried[i], causes[i]));
    if (failed < tried.size() || line.empty())
        add(fatal);
    return line;
}
