#include "toolkit/ErrorDisplay.h"

#include "toolkit/ErrorText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

void ShowErrorBox(QWidget* mainWindow, const QString& caption, const QString& message)
{
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focused = active ? active->focusWidget() : nullptr;
    // A dialog of the main window (X11's WM_TRANSIENT_FOR, Wayland's xdg_toplevel parent), which
    // the window manager or compositor places over it; a dialog of the active window without one.
    QWidget* owner = mainWindow && mainWindow->isVisible() ? mainWindow : active.data();

    {
        // Application-modal: Qt blocks input to every other window of the program while it is up,
        // without greying them or taking the focus from their controls.
        const QString text = ErrorDisplayText(message);
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (label->text() == text)
                label->setAccessibleName(AccessibleErrorText(text));
        }
        box.exec();
    }

    if (active) {
        active->activateWindow();
        if (focused && focused->window() == active && active->focusWidget() != focused)
            focused->setFocus(Qt::ActiveWindowFocusReason);
    }
}
