#pragma once
// The last message box of a start-up that failed after the Qt application was created.

#include <QString>

// Shows "Application Error" with the error's message and waits for it to be dismissed.
void ShowStartupFailure(const QString& message);
