#include "BoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

int& PaintDepth()
{
    static int depth = 0;
    return depth;
}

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
                         PaintDepth()});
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
