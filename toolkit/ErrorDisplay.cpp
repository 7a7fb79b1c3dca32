#include "toolkit/ErrorDisplay.h"

#include "toolkit/ErrorText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

void ShowErrorBox(const QString& caption, const QString& message)
{
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focused = active ? active->focusWidget() : nullptr;

    {
        // Application-modal: Qt blocks input to every other window of the program while it is up,
        // without greying them or taking the focus from their controls.
        QMessageBox box(QMessageBox::Critical, caption, ErrorDisplayText(message), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    if (active) {
        active->activateWindow();
        if (focused && focused->window() == active && active->focusWidget() != focused)
            focused->setFocus(Qt::ActiveWindowFocusReason);
    }
}
