#pragma once
// The end of the user's session. On log-off the session ends the program by SIGTERM (or SIGHUP for
// a closed terminal); the program then ends at once with exit code 0, also in the middle of a
// calculation, which blocks the event loop. It holds nothing that needs saving and a calculation
// has no partial result, so nothing is lost.

class SessionEnd {
public:
    // Installs the handlers for SIGTERM and SIGHUP; one object per process.
    SessionEnd();
    // Gives both signals their default action again.
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;
};
