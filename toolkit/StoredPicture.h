#pragma once
// A picture in the stored form of a window description: the kind's class name as a string with one
// length byte, the byte count as an unsigned 32-bit little-endian number, then the bytes.

#include "toolkit/TGraphic.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Creates a picture of the named kind and loads the bytes into it. Throws an Exception when the
// data ends early or names a kind that is not registered; whatever the kind's loading throws
// passes through.
std::unique_ptr<TGraphic> ReadStoredPicture(const QByteArray& data);

// The stored form of a picture, as ReadStoredPicture reads it.
QByteArray StoredPicture(const QString& className, const QByteArray& bytes);
