// The window's tests. One Qt application for all of them, created by the program's own application
// object so that its guard and error display are what the tests see. Arguments name the test
// classes to run (all when none is given).

#include "toolkit/JPEGImageKind.h"
#include "toolkit/TApplication.h"

#include <QTest>

#include <functional>
#include <map>
#include <memory>

std::unique_ptr<QObject> MakeTextRulesTest();
std::unique_ptr<QObject> MakeLayoutTest();
std::unique_ptr<QObject> MakeKeyboardTest();
std::unique_ptr<QObject> MakeErrorDisplayTest();
std::unique_ptr<QObject> MakePictureTest();

int main(int argc, char** argv)
{
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // As the frame does: the window's description holds a JPEG picture.
    const JPEGImageKind jpegKind;

    const std::map<QString, std::function<std::unique_ptr<QObject>()>> tests = {
        {"text", MakeTextRulesTest},      {"layout", MakeLayoutTest},
        {"keyboard", MakeKeyboardTest},   {"errors", MakeErrorDisplayTest},
        {"picture", MakePictureTest},
    };
    QStringList chosen;
    for (int i = 1; i < argc; ++i)
        chosen << QString::fromLocal8Bit(argv[i]);
    int failed = 0;
    for (const auto& [name, make] : tests) {
        if (!chosen.isEmpty() && !chosen.contains(name))
            continue;
        std::unique_ptr<QObject> test = make();
        failed += QTest::qExec(test.get(), QStringList{QString::fromLocal8Bit(argv[0])});
    }
    return failed == 0 ? 0 : 1;
}
