#pragma once
// Runs an action that may show modal message boxes, dismisses each box as a user would and records
// what it showed.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QList<QAbstractButton*>::size_type buttonCount;
    bool applicationModal;
    // The window the box is a dialog of.
    QWidget* owner;
    // What screen readers are told its text is.
    QString accessibleText;
    // Whether the busy cursor was still up while the box showed.
    bool busyCursor;
    // The widgets whose paint was under way while the box was up.
    int widgetsInPaint;
};

// Runs `action`, then keeps processing events for up to `waitMs` until `expected` boxes were seen.
std::vector<ShownBox> RunAndDismissBoxes(const std::function<void()>& action,
                                         std::size_t expected = 1, int waitMs = 2000);
