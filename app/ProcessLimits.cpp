#include "app/ProcessLimits.h"

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/ProcessThreads.h"

namespace {

// Descriptors open at once while the window runs, beyond those open before Qt starts: the X
// connection, the event loops' wakeups, a shared-memory segment's, the font configuration read at
// start-up. Measured at 5 under Xvfb without a session bus; the rest is room for a desktop's
// session and accessibility buses and its input method.
constexpr int kFreeDescriptors = 16;

// Qt's helper threads that run as long as the window: the display connection's event readers (one
// for X11, two for Wayland) and the D-Bus connection of the accessibility bridge. The picture is
// drawn without handing work to Qt's thread pool (TJPEGImage), and the calculation makes do with
// the threads it can start.
int HelperThreads(const std::vector<PlatformTry>& platforms)
{
    int threads = 2;
    for (const PlatformTry& platform : platforms) {
        if (platform.IsWayland())
            threads = 3;
    }
    return threads;
}

// Address space the window maps beyond the helpers' stacks: the platform plugin and its libraries,
// the font configuration, the heap, the window's image. Measured at about 12 MiB under Xvfb; the
// rest is room for a desktop's plugins and fonts.
constexpr std::size_t kAddressSpace = std::size_t{24} << 20;

std::string Limit(int resource, const char* option)
{
    rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {};
    unsigned long long value = limit.rlim_cur;
    if (resource == RLIMIT_AS)
        value /= 1024;
    return std::string("ulimit ") + option + " " + std::to_string(value);
}

std::string DescriptorShortage()
{
    std::vector<int> taken;
    int error = 0;
    while (static_cast<int>(taken.size()) < kFreeDescriptors) {
        const int fd = eventfd(0, EFD_CLOEXEC);
        if (fd < 0) {
            error = errno;
            break;
        }
        taken.push_back(fd);
    }
    const int free = static_cast<int>(taken.size());
    for (const int fd : taken)
        close(fd);
    if (free == kFreeDescriptors)
        return {};
    const std::string limit = Limit(RLIMIT_NOFILE, "-n");
    return "too few file descriptors: " + std::to_string(free) + " free, the window needs " +
           std::to_string(kFreeDescriptors) + " (" + (limit.empty() ? std::strerror(error) : limit) + ")";
}

std::size_t ThreadStack()
{
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

// Whether `size` bytes of address space can be had; reserved, not touched, so that only the limit
// counts, not memory. Sets errno when not.
bool CanReserve(std::size_t size)
{
    void* room = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    munmap(room, size);
    return true;
}

// In KiB.
unsigned long long AddressSpaceInUse()
{
    unsigned long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) / 1024;
}

std::string AddressSpaceShortage(int helperThreads)
{
    const std::size_t size = kAddressSpace + helperThreads * ThreadStack();
    if (CanReserve(size))
        return {};
    const int error = errno;
    const unsigned long long needed = (AddressSpaceInUse() + size / 1024 + 999) / 1000 * 1000;
    const std::string limit = Limit(RLIMIT_AS, "-v");
    return "too little address space: the window needs about " + std::to_string(needed) + " KiB (" +
           (limit.empty() ? std::strerror(error) : limit) + ")";
}

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

void* WaitAtGate(void* argument)
{
    Gate& gate = *static_cast<Gate*>(argument);
    std::unique_lock lock(gate.mutex);
    gate.opened.wait(lock, [&gate] { return gate.open; });
    return nullptr;
}

std::string ThreadShortage(int helperThreads)
{
    const int before = ThreadCount();
    Gate gate;
    std::vector<pthread_t> started;
    int error = 0;
    // All at once, as Qt's run side by side, on the stack size Qt's get.
    while (static_cast<int>(started.size()) < helperThreads) {
        pthread_t thread;
        error = pthread_create(&thread, nullptr, WaitAtGate, &gate);
        if (error != 0)
            break;
        started.push_back(thread);
    }
    {
        const std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
    for (const pthread_t thread : started)
        pthread_join(thread, nullptr);
    // A joined thread still counts against the limit of threads for a moment after it returns.
    for (int i = 0; i < 500 && before > 0 && ThreadCount() > before; ++i)
        usleep(1000);

    const int count = static_cast<int>(started.size());
    if (count == helperThreads)
        return {};
    const std::string limit = Limit(RLIMIT_NPROC, "-u");
    return "too few threads: " + std::to_string(count) + " could be started, the window needs " +
           std::to_string(helperThreads) + " besides its own (" +
           (limit.empty() ? std::strerror(error) : limit) + ")";
}

} // namespace

std::string ProcessLimitShortage(const std::vector<PlatformTry>& platforms)
{
    const int helperThreads = HelperThreads(platforms);
    if (std::string line = DescriptorShortage(); !line.empty())
        return line;
    // Address space before threads: a thread that cannot map its stack fails as if there were
    // too many.
    if (std::string line = AddressSpaceShortage(helperThreads); !line.empty())
        return line;
    return ThreadShortage(helperThreads);
}

std::string MemoryShortage()
{
    // The X11 plugin's libraries alone map about this much.
    constexpr std::size_t kPlatformPlugin = std::size_t{8} << 20;
    if (CanReserve(kPlatformPlugin))
        return {};
    const std::string limit = Limit(RLIMIT_AS, "-v");
    return "out of memory while opening the display" + (limit.empty() ? std::string() : " (" + limit + ")");
}
