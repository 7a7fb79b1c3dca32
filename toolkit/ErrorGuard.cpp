#include "toolkit/ErrorGuard.h"

#include <QMetaObject>

#include <exception>
#include <optional>

ErrorGuard::ErrorGuard(int& argc, char** argv) : QApplication(argc, argv) {}

bool ErrorGuard::notify(QObject* receiver, QEvent* event)
{
    const bool paint = event->type() == QEvent::Paint;
    std::optional<QString> error;
    paintDepth_ += paint;
    try {
        const bool handled = QApplication::notify(receiver, event);
        paintDepth_ -= paint;
        return handled;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown exception");
    }
    paintDepth_ -= paint;

    if (paintDepth_ > 0 || paint) {
        // No modal box inside a paint: it is shown once the paint has returned.
        QMetaObject::invokeMethod(this, [this, message = *error] { Show(message); },
                                  Qt::QueuedConnection);
    } else {
        Show(*error);
    }
    return true;
}

bool ErrorGuard::event(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange && settingsChange_)
        settingsChange_();
    return QApplication::event(event);
}

void ErrorGuard::Show(const QString& message)
{
    if (display_)
        display_(message);
}
