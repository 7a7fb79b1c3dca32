/*
 * Runs a modal box in its own event loop, before the main loop starts.
 */
#include "app/StartupFailure.h"

#include "toolkit/ErrorText.h"

#include <QMessageBox>

void ShowStartupFailure(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    QStringLiteral("The program could not start:\n%1").arg(ErrorDisplayText(message)),
                    QMessageBox::Ok);
    // Keeps markup characters in the message literal.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
