#include "app/Frame.h"

#include "app/DisplayCheck.h"
#include "app/PlatformFailure.h"
#include "app/PlatformOrder.h"
#include "app/ProcessLimits.h"
#include "app/SessionEnd.h"
#include "app/StartupGuard.h"
#include "app/StartupFailure.h"
#include "app/WaylandLog.h"
#include "base/NumericEnvironment.h"
#include "calc/texts/NumberTexts.h"
#include "toolkit/JPEGImageKind.h"
#include "toolkit/ErrorText.h"
#include "toolkit/TApplication.h"
#include "ui/Unit1.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

int RunFrame(int argc, char** argv)
{
    // From the very start, so that a signal never finds the process half set up.
    const SessionEnd sessionEnd;
    StartupGuard startupGuard;
    RouteWaylandLog();
    // Declared before the application, so that it outlives the window whose picture it made.
    std::optional<JPEGImageKind> jpegKind;
    std::unique_ptr<TApplication> application;
    try {
        SetNumericEnvironment();
        ReadLocaleSettings();

        // Qt chooses the platform itself; a failure is told by the displays it could not reach.
        const std::vector<PlatformTry> platforms = QtPlatformOrder(argc, argv);
        if (const std::string shortage = ProcessLimitShortage(platforms); !shortage.empty())
            EndStartup(shortage.data(), shortage.size());
        startupGuard.SetFatalExplanation(
            [&platforms](const std::vector<StartupMessage>& held, const std::string& fatal) {
                // A plugin that could not be loaded for want of memory says only that it failed.
                if (std::string memory = MemoryShortage(); !memory.empty())
                    return memory;
                return PlatformFailure(platforms, held, fatal);
            });
        application = std::make_unique<TApplication>(argc, argv);
        startupGuard.SetFatalExplanation({});
        if (const std::string problem = DisplayProblem(); !problem.empty())
            EndStartup(problem.data(), problem.size());
        Application->SetOnSettingsChange(ReadLocaleSettings);
        // The window's description holds a JPEG picture, readable only once the kind is known.
        jpegKind.emplace();

        Application->CreateForm(Form1);
    } catch (const std::bad_alloc&) {
        // No box: it would need memory too.
        std::fputs("cylmass: out of memory\n", stderr);
        return 1;
    } catch (const std::exception& e) {
        if (application)
            ShowStartupFailure(ExceptionMessage(e));
        else
            std::fprintf(stderr, "cylmass: %s\n", e.what());
        return 1;
    }
    // Start-up ends once the loop runs, after the window has been shown.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&startupGuard] { startupGuard.End(); }, Qt::QueuedConnection);
    return Application->Run();
}
