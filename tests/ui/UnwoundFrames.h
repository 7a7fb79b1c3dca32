#pragma once
// An error that notes which code its unwinding passed through: the stack where it is thrown, and
// the stack where it dies at the end of the catch block that took it. The frames of the first
// that the second lacks are the frames it unwound.

#include "base/Errors.h"

#include <QStringList>

#include <string>
#include <vector>

class TracedError : public Exception {
public:
    explicit TracedError(std::string message);
    TracedError(const TracedError&) = default;
    ~TracedError() override;

    // The files (executable or shared library) of the frames that the last TracedError unwound,
    // from the throw up to the function that caught it.
    static QStringList UnwoundFiles();

private:
    static inline std::vector<void*> thrownAt_;
    static inline std::vector<void*> caughtAt_;
};
