#include "toolkit/TApplication.h"

#include "toolkit/AccessibleControls.h"
#include "toolkit/ErrorDisplay.h"
#include "toolkit/LostWindows.h"
#include "toolkit/SystemColors.h"
#include "toolkit/Title.h"

#include <QStyleFactory>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
{
    // The window is scaled by the program's own rule (the font by the screen's pixels per inch),
    // not by Qt's from the same density. A Wayland output's own scale is the compositor's and
    // stays Qt's device pixel ratio: the window keeps its size in the compositor's pixels and is
    // drawn at the output's resolution.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qt_ = std::make_unique<ErrorGuard>(argc, argv);
    Application = this;
    title_ = TitleFromPath(QCoreApplication::applicationFilePath());
    // The window class carries the title to the taskbar; the desktop file, named by the
    // application id, the icon and the menu entry.
    QCoreApplication::setApplicationName(title_);
    QGuiApplication::setDesktopFileName(QStringLiteral(CYLMASS_APP_ID));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setPalette(SystemPalette());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));
    InstallAccessibleControls();
    lostWindows_ = WatchLostWindows([this] { return MainForm(); });
    qt_->SetDisplay([this](const QString& message) { ShowException(message); });
}

TApplication::~TApplication()
{
    while (!forms_.empty()) {
        forms_.back().window.reset();
        forms_.back().clearReference();
        forms_.pop_back();
    }
    lostWindows_.reset();
    qt_.reset();
    Application = nullptr;
}

void TApplication::Adopt(std::unique_ptr<QWidget> window, std::function<void()> clearReference)
{
    forms_.push_back({std::move(window), std::move(clearReference)});
}

int TApplication::Run()
{
    if (QWidget* main = MainForm())
        main->show();
    return QApplication::exec();
}

void TApplication::ShowException(const QString& message)
{
    ShowErrorBox(MainForm(), title_, message);
}

void TApplication::SetOnSettingsChange(std::function<void()> handler)
{
    qt_->SetSettingsChange(std::move(handler));
}
