#pragma once
// Until the main window shows, a failure that would abort the process ends it with one line on
// standard error and exit code 1 instead: Qt's fatal messages (no usable platform plugin, no
// screen), an allocation that fails, an exception that nothing can catch. Qt's other messages of
// that time are held back, so that the line stands alone when start-up fails; once the window
// shows they are passed on as Qt would have written them.

#include <QtGlobal>

#include <functional>
#include <string>
#include <vector>

// One of Qt's messages held back during start-up.
struct StartupMessage {
    QtMsgType type;
    // Its logging category; empty for none.
    std::string category;
    std::string text;
};

// The line for a fatal message of Qt's (its first line), from the messages held back before it.
using FatalExplanation =
    std::function<std::string(const std::vector<StartupMessage>& held, const std::string& fatal)>;

class StartupGuard {
public:
    StartupGuard();
    // Ends the guard if End has not.
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;

    // While set (until set empty), the line for a fatal message comes from `explain` instead of
    // being the message's own first line.
    void SetFatalExplanation(FatalExplanation explain);

    // The window shows: Qt's own message handling, allocation failures thrown as std::bad_alloc.
    void End();
};

// Writes "cylmass: <text>" as one line on standard error and ends the process with exit code 1,
// without running anything else; safe where memory has run out.
[[noreturn]] void EndStartup(const char* text, unsigned long length);
