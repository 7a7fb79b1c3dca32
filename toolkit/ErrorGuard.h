#pragma once
// The Qt application object with a guard around the handling of every event: an error that escapes
// a handler is caught there and given to the error display, and the event counts as handled.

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

protected:
    bool event(QEvent* event) override;

private:
    void Show(const QString& message);

    Display display_;
    std::function<void()> settingsChange_;
    int paintDepth_ = 0;
};
