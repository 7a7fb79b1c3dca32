#pragma once
// The text that the error display shows for an error message.

#include <QString>

#include <exception>

// The message with a full stop appended when its last character comes after "." in code order;
// an empty message, or one ending in "." or a sign before it, is shown as it is.
QString ErrorDisplayText(const QString& message);

// The shown text as assistive technology is to read it: a NUL, which ends a string on the
// accessibility bus and so the rest of the message there, becomes the hollow box U+25A1 that the
// screen shows in its place (Qt's missing-glyph box).
QString AccessibleErrorText(const QString& shown);

// The whole message of an error object, every character kept (a C string would end at a NUL);
// for any other exception its what().
QString ExceptionMessage(const std::exception& e);
