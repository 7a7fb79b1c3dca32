/*
 * Turns the exception being handled into text and passes error text to the application object's
 * display.
 */
#include "toolkit/EventHandler.h"

#include "toolkit/ErrorGuard.h"
#include "toolkit/ErrorText.h"

#include <QCoreApplication>

#include <exception>

QString CurrentExceptionMessage()
{
    try {
        // Rethrown to sort it by type; with no exception being handled, this ends the program.
        throw;
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

void DisplayHandlerError(const QString& message)
{
    if (auto* guard = qobject_cast<ErrorGuard*>(QCoreApplication::instance()))
        guard->ShowError(message);
}
