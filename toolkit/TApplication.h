#pragma once
// The application object: the Qt application with its guard, the title and icon, the main window
// and the event loop.

#include "toolkit/ErrorGuard.h"

#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TApplication {
public:
    // Turns Qt's own high-DPI scaling off (a Wayland output's scale still applies), creates the Qt application (which takes Qt's standard
    // options from the command line), sets the classic style and the system colours, loads the
    // icon MAINICON and derives the title from the executable's path.
    TApplication(int& argc, char** argv);
    // Destroys the windows, then the Qt application.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const QString& Title() const { return title_; }

    // Creates a window of class T into `reference`; the first one becomes the main window. The
    // application owns it and clears `reference` when it destroys it.
    template <class T>
    void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        Adopt(std::move(form), [&reference] { reference = nullptr; });
    }

    QWidget* MainForm() const { return forms_.empty() ? nullptr : forms_.front().window.get(); }

    // Shows the main window and runs the event loop until the main window is closed.
    int Run();

    // The error display for one error message, captioned with the title.
    void ShowException(const QString& message);

    // Called whenever the system announces a change of the user's settings.
    void SetOnSettingsChange(std::function<void()> handler);

private:
    struct Form {
        std::unique_ptr<QWidget> window;
        std::function<void()> clearReference;
    };
    void Adopt(std::unique_ptr<QWidget> window, std::function<void()> clearReference);

    std::unique_ptr<ErrorGuard> qt_;
    // Windows that another client destroys end as if closed.
    std::unique_ptr<QAbstractNativeEventFilter> lostWindows_;
    QString title_;
    std::vector<Form> forms_;
};

// The one application object, while it exists.
extern TApplication* Application;
