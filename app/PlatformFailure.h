#pragma once
// The one line for a start-up in which Qt could open none of the platforms it tried: which
// display could not be reached, and why, for each of them in Qt's order. Qt's own fatal message
// says only that no platform plugin could be initialized; the causes are in the messages it held
// back before (for Wayland "Failed to create wl_display (...)"), and after each platform that
// failed its plugin loader says so under the category "qt.qpa.plugin".

#include "app/PlatformOrder.h"
#include "app/StartupGuard.h"

#include <string>
#include <vector>

// From the platforms in Qt's order, the messages held back while Qt tried them and its fatal
// message. A fatal message that came before the list was through (a plugin's own) ends the line.
std::string PlatformFailure(const std::vector<PlatformTry>& tried,
                            const std::vector<StartupMessage>& held, const std::string& fatal);
