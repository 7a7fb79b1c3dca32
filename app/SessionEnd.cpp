#include "app/SessionEnd.h"

#include <csignal>
#include <unistd.h>

namespace {

// _exit is safe in a signal handler, whichever thread takes the signal and whatever it was doing.
void OnSignal(int)
{
    _exit(0);
}

void SetAction(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

SessionEnd::SessionEnd()
{
    SetAction(OnSignal);
}

SessionEnd::~SessionEnd()
{
    SetAction(SIG_DFL);
}
