#pragma once
// A fresh main window for one test: built from its description, shown and active.

#include "ui/Unit1.h"

#include <QTest>

inline void OpenWindow()
{
    delete Form1;
    Form1 = new TForm1;
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

inline void CloseWindow()
{
    delete Form1;
    Form1 = nullptr;
}

// Sends a key press and release with the given produced text to the focused control.
inline void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString())
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(now, &release);
    }
}
