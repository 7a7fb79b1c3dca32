// The handlers' own catch, the guard around every event and the error display: what the box
// shows, whose dialog it is, that the program goes on, that no error crosses Qt's frames, and
// that an error inside a paint is shown after the paint.

#include "BoxWatcher.h"
#include "TestPicture.h"
#include "UnwoundFrames.h"
#include "Window.h"

#include "app/StartupFailure.h"
#include "toolkit/TApplication.h"
#include "toolkit/TBitBtn.h"
#include "toolkit/TForm.h"
#include "toolkit/TImage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A window whose one button, a Retry button, runs a handler that fails.
class FailingForm : public TForm {
    Q_OBJECT

public:
    FailingForm()
    {
        auto* client = new QWidget;
        button = new TBitBtn(client);
        button->setGeometry(8, 8, 75, 25);
        button->setKind(TBitBtn::bkRetry);
        button->setOnClick("Fail");
        setWidget(client);
        Loaded();
    }
    TBitBtn* button;
    std::function<void()> failure = [] { throw TracedError("Handler failed"); };
    bool ranUpToTheError = false;
    bool ranPastTheError = false;

public slots:
    void Fail()
    {
        ranUpToTheError = true;
        failure();
        ranPastTheError = true;
    }
};

// An object whose own event handler fails, outside any handler of the layer's.
class FailingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw Exception("Escaped");
        return QObject::event(event);
    }
};

namespace {

// Shows the failing window active, its button focused.
void ShowActive(FailingForm& form)
{
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.button->setFocus();
}

} // namespace

class ErrorDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void init() { OpenWindow(); }
    void cleanup()
    {
        TTestPicture::failDraw = false;
        CloseWindow();
    }

    void boxForAnEscapingError_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Floating point overflow" << "Floating point overflow.";
        QTest::newRow("full stop") << "Already ends." << "Already ends.";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("Cyrillic") << "Ошибка" << "Ошибка.";
    }
    void boxForAnEscapingError()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // An error raised by a button's handler on a key press, as the OK action's are.
        FailingForm form;
        form.failure = [&] { throw Exception(message.toStdString()); };
        ShowActive(form);
        const auto boxes = RunAndDismissBoxes([] { PressKey(Qt::Key_R, Qt::AltModifier, "r"); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].caption, Application->Title());
        QCOMPARE(boxes[0].text, shown);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].buttonCount, 1);
        QVERIFY(boxes[0].applicationModal);
        // Without a main window, a dialog of the window that was active.
        QCOMPARE(boxes[0].owner, &form);
        // The handler ran up to the error and no further.
        QVERIFY(form.ranUpToTheError);
        QVERIFY(!form.ranPastTheError);
        QVERIFY(form.isVisible());
    }

    // An error that escapes an event outside the program's handlers is shown by the guard around
    // every event, the last resort.
    void lastResortForOtherEvents()
    {
        FailingObject object;
        const auto boxes = RunAndDismissBoxes([&] {
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&object, &event);
        });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("Escaped."));
        QCOMPARE(boxes[0].caption, Application->Title());
    }

    // An error escaping the program's handlers is caught in the program's own frames: its
    // unwinding passes through none of Qt's.
    void handlerErrorsCrossNoQtFrame_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        QTest::newRow("click handler by the mouse") << "mouse" << "Handler failed.";
        QTest::newRow("click handler by Enter") << "enter" << "Handler failed.";
        QTest::newRow("click handler by Space") << "space" << "Handler failed.";
        QTest::newRow("click handler by the accelerator") << "alt+r" << "Handler failed.";
        QTest::newRow("picture drawn in a paint") << "paint" << "Picture failed.";
    }
    void handlerErrorsCrossNoQtFrame()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        FailingForm form;
        ShowActive(form);
        if (how == "paint") {
            auto picture = std::make_unique<TTestPicture>();
            picture->LoadFromBytes("20x10");
            Form1->Image1->SetPicture(std::move(picture));
            TTestPicture::failDraw = true;
        }
        const auto boxes = RunAndDismissBoxes([&] {
            if (how == "mouse")
                QTest::mouseClick(form.button, Qt::LeftButton);
            else if (how == "enter")
                PressKey(Qt::Key_Return, {}, "\r");
            else if (how == "space")
                PressKey(Qt::Key_Space, {}, " ");
            else if (how == "alt+r")
                PressKey(Qt::Key_R, Qt::AltModifier, "r");
            else
                Form1->Image1->repaint();
        });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, shown);
        const QStringList unwound = TracedError::UnwoundFiles();
        QVERIFY(!unwound.isEmpty());
        for (const QString& file : unwound)
            QVERIFY2(!file.contains("libQt6"), qPrintable(unwound.join(", ")));
    }

    void handlerMissingFromTheWindowFailsTheLoad()
    {
        TForm form;
        auto* client = new QWidget;
        (new TBitBtn(client))->setOnClick("NoSuchHandler");
        form.setWidget(client);
        QVERIFY_THROWS_EXCEPTION(Exception, form.Loaded());
    }

    void otherExceptionsToo()
    {
        FailingForm form;
        form.failure = [] { throw std::runtime_error("not ours"); };
        ShowActive(form);
        const auto boxes = RunAndDismissBoxes([] { PressKey(Qt::Key_R, Qt::AltModifier, "r"); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("not ours."));
    }

    // Every character of the field text reaches the box, NUL included (drawn as Qt's hollow box);
    // screen readers, whose strings end at a NUL, get the hollow box itself in its place.
    void messageKeepsEveryCharacter_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("read");
        const QString nul(QChar(0));
        const QString box(QChar(0x25A1));
        QTest::newRow("NUL in N") << 1 << "1" + nul + "2" << "'1" + nul + "2' is not a valid integer value."
                                  << "'1" + box + "2' is not a valid integer value.";
        QTest::newRow("NUL alone in N") << 1 << nul << "'" + nul + "' is not a valid integer value."
                                        << "'" + box + "' is not a valid integer value.";
        QTest::newRow("two NULs in N") << 1 << nul + nul << "'" + nul + nul + "' is not a valid integer value."
                                       << "'" + box + box + "' is not a valid integer value.";
        QTest::newRow("NUL in H") << 2 << "2" + nul << "'2" + nul + "' is not a valid floating point value."
                                  << "'2" + box + "' is not a valid floating point value.";
        QTest::newRow("Cyrillic in H") << 2 << "два" << "'два' is not a valid floating point value."
                                       << "'два' is not a valid floating point value.";
    }
    void messageKeepsEveryCharacter()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, read);
        Form1->Edit1->setText(field == 1 ? text : "3");
        Form1->Edit2->setText(field == 2 ? text : "2");
        Form1->Edit3->setText("7800");
        Form1->Edit4->setText("0.01");
        Form1->Edit6->setText("1");
        Form1->Edit2->setFocus();
        const auto boxes = RunAndDismissBoxes([] { PressKey(Qt::Key_Return, {}, "\r"); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, shown);
        QCOMPARE(boxes[0].accessibleText, read);
        QCOMPARE(boxes[0].owner, Form1);
    }

    // The calculation shows the busy cursor while it runs, up to the result written into its
    // field; it is gone when the handler ends, and before the box of a failed one shows.
    void busyCursorWhileCalculating_data()
    {
        QTest::addColumn<QString>("n");
        QTest::addColumn<bool>("fails");
        QTest::newRow("result") << "3" << false;
        QTest::newRow("error") << "abc" << true;
    }
    void busyCursorWhileCalculating()
    {
        QFETCH(QString, n);
        QFETCH(bool, fails);
        Form1->Edit1->setText(n);
        Form1->Edit2->setText("2");
        Form1->Edit3->setText("7800");
        Form1->Edit4->setText("0.01");
        Form1->Edit6->setText("1");
        Form1->Edit1->setFocus();
        std::optional<Qt::CursorShape> whenWritten;
        const QMetaObject::Connection written =
            connect(Form1->Edit5, &QLineEdit::textChanged, [&whenWritten] {
                const QCursor* cursor = QGuiApplication::overrideCursor();
                whenWritten = cursor ? cursor->shape() : Qt::ArrowCursor;
            });
        const auto boxes = RunAndDismissBoxes([] { PressKey(Qt::Key_Return, {}, "\r"); },
                                              fails ? 1 : 0, fails ? 2000 : 0);
        disconnect(written);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        if (fails) {
            QCOMPARE(boxes.size(), std::size_t(1));
            QVERIFY(!boxes[0].busyCursor);
            QVERIFY(!whenWritten);
        } else {
            QVERIFY(boxes.empty());
            QCOMPARE(Form1->Edit5->text(), QStringLiteral("4078.77524316745"));
            QCOMPARE(whenWritten, std::optional(Qt::WaitCursor));
        }
    }

    void eachErrorItsOwnBox()
    {
        Form1->Edit1->setText("x");
        const auto boxes = RunAndDismissBoxes(
            [] {
                PressKey(Qt::Key_Return, {}, "\r");
                QVERIFY(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
                PressKey(Qt::Key_Return, {}, "\r");
            },
            2);
        QCOMPARE(boxes.size(), std::size_t(2));
        QCOMPARE(boxes[1].text, QStringLiteral("'x' is not a valid integer value."));
    }

    void errorInPaintShownAfterThePaint()
    {
        auto picture = std::make_unique<TTestPicture>();
        picture->LoadFromBytes("20x10");
        Form1->Image1->SetPicture(std::move(picture));
        TTestPicture::failDraw = true;
        const int drawsBefore = TTestPicture::draws;
        const auto boxes = RunAndDismissBoxes([] { Form1->Image1->repaint(); });
        QVERIFY(TTestPicture::draws > drawsBefore);
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("Picture failed."));
        QCOMPARE(boxes[0].widgetsInPaint, 0);
        // The program goes on and paints again.
        TTestPicture::failDraw = false;
        Form1->Image1->repaint();
        QCOMPARE(Form1->Image1->grab().toImage().pixelColor(5, 5), QColor(Qt::red));
    }

    void startupFailureBox()
    {
        const auto boxes = RunAndDismissBoxes([] { ShowStartupFailure("Out of memory"); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].caption, QStringLiteral("Application Error"));
        QVERIFY2(boxes[0].text.contains("Out of memory."), qPrintable(boxes[0].text));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    }

    void settingsChangeReadsLocaleAgain()
    {
        int calls = 0;
        Application->SetOnSettingsChange([&] { ++calls; });
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(qApp, &change);
        Application->SetOnSettingsChange({});
        QCOMPARE(calls, 1);
    }
};

std::unique_ptr<QObject> MakeErrorDisplayTest()
{
    return std::make_unique<ErrorDisplayTest>();
}

#include "ErrorDisplayTest.moc"
