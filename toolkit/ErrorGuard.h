#pragma once
// The Qt application object with a guard around the handling of every event: an error that escapes
// a handler is caught there and given to the error display, and the event counts as handled. The
// program's own handlers catch their errors nearer (EventHandler.h); this guard is the last resort.

#include <QApplication>
#include <QString>

#include <functional>

class ErrorGuard : public QApplication {
    Q_OBJECT

public:
    using Display = std::function<void(const QString& message)>;

    ErrorGuard(int& argc, char** argv);

    void SetDisplay(Display display) { display_ = std::move(display); }
    // Called when the system announces a change of the user's settings.
    void SetSettingsChange(std::function<void()> handler) { settingsChange_ = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

    // Gives an error message to the display: at once, or inside a paint once the paint is over.
    void ShowError(const QString& message);

protected:
    bool event(QEvent* event) override;

private:
    void Show(const QString& message);

    Display display_;
    std::function<void()> settingsChange_;
    int paintDepth_ = 0;
};
