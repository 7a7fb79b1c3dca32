#include "toolkit/LostWindows.h"

#include <QApplication>
#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <set>

namespace {

class LostWindowWatch : public QAbstractNativeEventFilter {
public:
    explicit LostWindowWatch(std::function<QWidget*()> mainWindow) : mainWindow_(std::move(mainWindow)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7F;
        if (kind == 0)
            return lost_.contains(reinterpret_cast<const xcb_generic_error_t*>(event)->resource_id);
        if (kind != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // Qt destroys its own windows only once their widget has let go of them.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->internalWinId() == destroyed->window) {
                lost_.insert(destroyed->window);
                // Once Qt is through with the event: closing a window runs a good part of Qt.
                QMetaObject::invokeMethod(
                    qApp, [this, window = QPointer<QWidget>(widget)] { Lost(window); },
                    Qt::QueuedConnection);
                break;
            }
        }
        return false;
    }

private:
    void Lost(QWidget* window)
    {
        if (!window)
            return;
        QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
        if (window != main) {
            // A dialog ends as by its close box: its modal loop returns.
            window->close();
            return;
        }
        // The main window: whatever is up over it goes with it, and the program ends as by a close.
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != main && other->isVisible())
                other->close();
        }
        main->close();
    }

    std::function<QWidget*()> mainWindow_;
    // Windows destroyed by another client: the errors that Qt's requests on them bring are dropped.
    std::set<uint32_t> lost_;
};

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> WatchLostWindows(std::function<QWidget*()> mainWindow)
{
    if (QGuiApplication::platformName() != u"xcb")
        return {};
    auto watch = std::make_unique<LostWindowWatch>(std::move(mainWindow));
    qApp->installNativeEventFilter(watch.get());
    return watch;
}
