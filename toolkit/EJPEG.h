#pragma once
// A JPEG picture that the codec cannot read or decode; the message carries the codec's code.

#include "base/Errors.h"

#include <string>

class EJPEG : public Exception {
public:
    explicit EJPEG(int code) : Exception("JPEG error #" + std::to_string(code)), code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};
