/*
 * Polls from a timer, because a modal box runs its own event loop inside the action and nothing
 * after action() is reached until the box closes. Each tick records the active message box, with
 * the cursor and paint state around it, and then dismisses it so that the action can go on.
 */
#include "BoxWatcher.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

int WidgetsInPaint()
{
    int count = 0;
    for (QWidget* w : QApplication::allWidgets())
        count += w->testAttribute(Qt::WA_WState_InPaintEvent) ? 1 : 0;
    return count;
}

// The accessible name of the label that shows the box's text.
QString AccessibleText(const QMessageBox* box)
{
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == box->text() && !label->text().isEmpty())
            return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    }
    return {};
}

} // namespace

std::vector<ShownBox> RunAndDismissBoxes(const std::function<void()>& action, std::size_t expected,
                                         int waitMs)
{
    std::vector<ShownBox> boxes;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.push_back({box->windowTitle(), box->text(), box->icon(),
                         box->buttons().size(), box->windowModality() == Qt::ApplicationModal,
                         box->parentWidget(), AccessibleText(box),
                         QGuiApplication::overrideCursor() != nullptr, WidgetsInPaint()});
        // The record is taken before this click, since closing the box lets the code that showed
        // it continue and change that state. A box without an OK button is rejected instead.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    poll.start();
    action();
    (void)QTest::qWaitFor([&] { return boxes.size() >= expected; }, waitMs);
    // Anything queued behind the last box gets its chance to show too.
    QTest::qWait(20);
    poll.stop();
    return boxes;
}
