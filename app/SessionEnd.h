#pragma once
// The end of the user's session. On log-off the session ends the program by SIGTERM (or SIGHUP for
// a closed terminal); the program then ends as when its main window is closed, with exit code 0.

#include <QObject>

class QSocketNotifier;

class SessionEnd : public QObject {
    Q_OBJECT

public:
    // Installs the handlers for SIGTERM and SIGHUP; one object per process.
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

private:
    void Ended();

    QSocketNotifier* notifier_ = nullptr;
};
