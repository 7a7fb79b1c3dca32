/*
 * Records the call stack when a TracedError is built and again when it is destroyed, then names
 * the binaries whose frames were left in between.
 */
#include "UnwoundFrames.h"

#include <dlfcn.h>
#include <execinfo.h>

namespace {

std::vector<void*> Stack()
{
    std::vector<void*> frames(256);
    frames.resize(static_cast<std::size_t>(backtrace(frames.data(), static_cast<int>(frames.size()))));
    return frames;
}

} // namespace

TracedError::TracedError(std::string message) : Exception(std::move(message))
{
    thrownAt_ = Stack();
    caughtAt_.clear();
}

TracedError::~TracedError()
{
    caughtAt_ = Stack();
}

QStringList TracedError::UnwoundFiles()
{
    // The outer frames that both stacks share lie below the catching function.
    std::size_t shared = 0;
    // Frames run from innermost to outermost, so matching starts at the ends: 8 thrown frames with
    // 5 shared leave the first 3.
    while (shared < thrownAt_.size() && shared < caughtAt_.size() &&
           thrownAt_[thrownAt_.size() - 1 - shared] == caughtAt_[caughtAt_.size() - 1 - shared])
        ++shared;
    QStringList files;
    for (std::size_t i = 0; i + shared < thrownAt_.size(); ++i) {
        Dl_info info = {};
        if (dladdr(thrownAt_[i], &info) && info.dli_fname && !files.contains(info.dli_fname))
            files << QString::fromLocal8Bit(info.dli_fname);
    }
    return files;
}
