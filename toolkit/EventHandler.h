#pragma once
// Runs one of the program's event handlers (a button's click handler, the form's own events)
// inside the layer's own catch, so that no error crosses a Qt frame. An error that escapes the
// handler is given to the application's error display once the handler has unwound, as the guard
// around every event would do; inside a paint it is shown after the paint.

#include <QString>

#include <utility>

// The message of the exception being handled; to be called inside a catch block.
QString CurrentExceptionMessage();

// Hands an error message to the application's error display (ErrorGuard::ShowError).
void DisplayHandlerError(const QString& message);

// True when the handler ran to its end, false when an error escaped it and was handed on.
template <class Handler>
bool CallHandler(Handler&& handler)
{
    QString error;
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        error = CurrentExceptionMessage();
    }
    DisplayHandlerError(error);
    return false;
}
