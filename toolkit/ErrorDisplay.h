#pragma once
// The error display: one message box for one error, after which the program goes on as before.

#include <QString>

class QWidget;

// Shows the message (full-stop rule of ErrorDisplayText) in an application-modal box with the stop
// icon, one OK button and `caption` as its title, and waits for it to be dismissed. The box is a
// dialog of the main window while that is shown, else of the active window. The other windows
// take no input meanwhile; afterwards the window that was active is activated again and its
// focused control has the focus back. Screen readers read the text with AccessibleErrorText.
void ShowErrorBox(QWidget* mainWindow, const QString& caption, const QString& message);
