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
    // The nesting of paints under way while the box was up (see PaintDepth below).
    int paintDepth;
};

// Raised by test pictures while they draw, so a box can tell whether it is shown inside a paint.
int& PaintDepth();

// Runs `action`, then keeps processing events for up to `waitMs` until `expected` boxes were seen.
std::vector<ShownBox> RunAndDismissBoxes(const std::function<void()>& action,
                                         std::size_t expected = 1, int waitMs = 2000);
