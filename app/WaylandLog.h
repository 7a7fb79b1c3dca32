#pragma once
// libwayland writes its own messages (a missing XDG_RUNTIME_DIR, a broken connection) straight to
// standard error, past Qt's message handling and so past the start-up guard, which would let a
// failed start end in two lines. Routed through Qt's messages under the category "wayland", they
// are held back during start-up like Qt's own, and written as Qt writes its messages after it.

// Once per process, before Qt loads its Wayland plugin.
void RouteWaylandLog();
