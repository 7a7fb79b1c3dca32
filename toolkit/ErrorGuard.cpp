#include "toolkit/ErrorGuard.h"

#include "toolkit/ErrorText.h"

#include <QMetaObject>

#include <exception>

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
    QString error;
    bool inPaint = false;
    {
        PaintScope scope(paintDepth_, event->type() == QEvent::Paint);
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            error = ExceptionMessage(e);
        } catch (...) {
            error = QStringLiteral("Unknown exception");
        }
        inPaint = paintDepth_ > 0;
    }
    // The box is shown outside the handler that failed, after its stack has unwound. Inside a
    // paint there is no modal box: it is shown once the paint has returned.
    if (inPaint)
        QMetaObject::invokeMethod(this, [this, error] { Show(error); }, Qt::QueuedConnection);
    else
        Show(error);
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
