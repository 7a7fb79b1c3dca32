#pragma once
// The text that the error display shows for an error message.

#include <QString>

#include <exception>

// The message with a full stop appended when its last character comes after "." in code order;
// an empty message, or one ending in "." or a sign before it, is shown as it is.
QString ErrorDisplayText(const QString& message);

// The whole message of an error object, every character kept (a C string would end at a NUL);
// for any other exception its what().
QString ExceptionMessage(const std::exception& e);
