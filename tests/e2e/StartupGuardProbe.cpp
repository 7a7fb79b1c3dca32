// Runs one kind of start-up failure under the frame's start-up guard, as the program would meet it.
//   startup_guard_probe allocation | warning-then-fatal | uncaught | after-end

#include "app/StartupGuard.h"

#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const char* mode = argv[1];
    StartupGuard guard;
    if (std::strcmp(mode, "allocation") == 0) {
        // More than any machine has: operator new fails.
        std::vector<char> huge(std::size_t(1) << 62);
        return huge.empty() ? 3 : 4;
    }
    if (std::strcmp(mode, "warning-then-fatal") == 0) {
        qWarning("held back");
        qFatal("no screen\nsecond line");
    }
    if (std::strcmp(mode, "uncaught") == 0)
        throw std::runtime_error("nothing caught this");
    if (std::strcmp(mode, "after-end") == 0) {
        qWarning("passed on");
        guard.End();
        // Now an allocation failure is an exception again, for the error display to show.
        try {
            std::vector<char> huge(std::size_t(1) << 62);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return 5;
    }
    return 2;
}
