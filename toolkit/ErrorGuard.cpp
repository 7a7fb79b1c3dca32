#include "toolkit/ErrorGuard.h"

#include "toolkit/EventHandler.h"

#include <QMetaObject>

ErrorGuard::ErrorGuard(int& argc, char** argv) : QApplication(argc, argv) {}

namespace {

// Counts the paints under way while it lives.
class PaintScope {
public:
    PaintScope(int& depth, bool paint) : depth_(depth), paint_(paint) { depth_ += paint_ ? 1 : 0; }
    ~PaintScope() { depth_ -= paint_ ? 1 : 0; }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    int& depth_;
    bool paint_;
};

} // namespace

bool ErrorGuard::notify(QObject* receiver, QEvent* event)
{
    // The last resort: the program's handlers catch their own errors (EventHandler.h).
    QString error;
    {
        PaintScope scope(paintDepth_, event->type() == QEvent::Paint);
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            error = CurrentExceptionMessage();
        }
    }
    ShowError(error);
    return true;
}

bool ErrorGuard::event(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange && settingsChange_)
        CallHandler(settingsChange_);
    return QApplication::event(event);
}

void ErrorGuard::ShowError(const QString& message)
{
    // The box is shown outside the handler that failed, after its stack has unwound. Inside a
    // paint there is no modal box: it is shown once the paint has returned.
    if (paintDepth_ > 0)
        QMetaObject::invokeMethod(this, [this, message] { Show(message); }, Qt::QueuedConnection);
    else
        Show(message);
}

void ErrorGuard::Show(const QString& message)
{
    if (display_)
        display_(message);
}
