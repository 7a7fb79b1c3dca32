// The window's key rules, focus traversal, AutoSelect and the Retry and OK actions.

#include "Window.h"

#include "BoxWatcher.h"

#include "calc/texts/NumberTexts.h"
#include "toolkit/TApplication.h"

#include <QClipboard>
#include <QSignalSpy>

#include <memory>

namespace {

// Finds a control by its object name, so that the data rows can name controls as plain strings.
// findChild gives null for a name that no control has, and keys() uses the result unchecked, so
// each name in the focus column must exist in the window.
QWidget* Control(const QString& name)
{
    return Form1->findChild<QWidget*>(name);
}

QString FocusName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

// Sets the five inputs for which OK gives kMass, and puts a word in Edit5, the result field, as a
// marker: okAfterError finds "typed" still there because a failed calculation wrote nothing.
void FillFields()
{
    Form1->Edit1->setText("3");
    Form1->Edit2->setText("2");
    Form1->Edit3->setText("7800");
    Form1->Edit4->setText("0.01");
    Form1->Edit5->setText("typed");
    Form1->Edit6->setText("1");
}

// What OK writes for the values of FillFields while the decimal separator is a point. With a comma
// the digits stay the same and only the separator changes, as separatorFollowsSettingsChange
// checks.
const QString kMass = QStringLiteral("4078.77524316745");

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as each plain test function, so
    // a row that closes the window or empties its fields is followed by another OpenWindow.
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void initialFocusOnOk()
    {
        QCOMPARE(FocusName(), QStringLiteral("BitBtn1"));
        QCOMPARE(Form1->EnterButton(), Form1->BitBtn1);
        QVERIFY(Form1->BitBtn1->isDefault());
    }

    // Each row: where the focus is, the key with its modifiers and the text it produces, and what
    // follows: the button pressed (or none), the focused field's text, where the focus is after.
    void keys_data()
    {
        // Values are streamed into a row in the order of these columns and must have exactly the
        // column's type; a mismatch stops the test at run time. The key codes and KeypadModifier
        // are therefore cast to int.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<QString>("focusAfter");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  alt = Qt::AltModifier, super = Qt::MetaModifier;
        const QString cr = "\r";
        // field text "2" is Edit2's own; a changed text shows the key was typed into it
        QTest::newRow("Enter in a field presses OK") << "Edit2" << int(Qt::Key_Return) << none << cr << "BitBtn1" << "2" << "Edit2";
        QTest::newRow("keypad Enter in a field") << "Edit2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << cr << "BitBtn1" << "2" << "Edit2";
        QTest::newRow("Enter in the result field") << "Edit5" << int(Qt::Key_Return) << none << cr << "BitBtn1" << kMass << "Edit5";
        // With the focus on a button there is no field text to compare: keys() checks it only when
        // the focus column names a TEdit, so the empty string in such rows tests nothing.
        QTest::newRow("Enter on OK") << "BitBtn1" << int(Qt::Key_Return) << none << cr << "BitBtn1" << "" << "BitBtn1";
        QTest::newRow("Enter on Retry") << "BitBtn2" << int(Qt::Key_Return) << none << cr << "BitBtn2" << "" << "Edit1";
        QTest::newRow("Enter on Close") << "BitBtn3" << int(Qt::Key_Return) << none << cr << "BitBtn3" << "" << "";
        QTest::newRow("Shift+Enter in a field") << "Edit2" << int(Qt::Key_Return) << shift << cr << "" << "2" << "Edit2";
        QTest::newRow("Ctrl+Enter in a field") << "Edit2" << int(Qt::Key_Return) << ctrl << "" << "" << "2" << "Edit2";
        QTest::newRow("Alt+Enter in a field") << "Edit2" << int(Qt::Key_Return) << alt << cr << "" << "2" << "Edit2";
        QTest::newRow("Shift+Enter on Retry") << "BitBtn2" << int(Qt::Key_Return) << shift << cr << "" << "" << "BitBtn2";
        QTest::newRow("Escape in a field") << "Edit2" << int(Qt::Key_Escape) << none << "\x1b" << "" << "2" << "Edit2";
        QTest::newRow("Escape on a button") << "BitBtn1" << int(Qt::Key_Escape) << none << "\x1b" << "" << "" << "BitBtn1";
        QTest::newRow("Tab in a field") << "Edit2" << int(Qt::Key_Tab) << none << "\t" << "" << "2" << "Edit3";
        QTest::newRow("Shift+Tab on a button") << "BitBtn2" << int(Qt::Key_Backtab) << shift << "" << "" << "" << "BitBtn1";
        QTest::newRow("Ctrl+Tab moves nothing") << "Edit2" << int(Qt::Key_Tab) << ctrl << "" << "" << "2" << "Edit2";
        // keys() puts the caret at the end first, so Right and Down have nowhere to go. These two
        // rows show that the focus stays in the field, while the same keys on a button move it to
        // the neighbour.
        QTest::newRow("Right in a field") << "Edit2" << int(Qt::Key_Right) << none << "" << "" << "2" << "Edit2";
        QTest::newRow("Down in a field") << "Edit2" << int(Qt::Key_Down) << none << "" << "" << "2" << "Edit2";
        QTest::newRow("Right on a button") << "BitBtn1" << int(Qt::Key_Right) << none << "" << "" << "" << "BitBtn2";
        QTest::newRow("Down on a button") << "BitBtn1" << int(Qt::Key_Down) << none << "" << "" << "" << "BitBtn2";
        QTest::newRow("Left on a button") << "BitBtn2" << int(Qt::Key_Left) << none << "" << "" << "" << "BitBtn1";
        QTest::newRow("Up on a button") << "BitBtn2" << int(Qt::Key_Up) << none << "" << "" << "" << "BitBtn1";
        QTest::newRow("Space in a field") << "Edit2" << int(Qt::Key_Space) << none << " " << "" << "2 " << "Edit2";
        QTest::newRow("Space on a button") << "BitBtn2" << int(Qt::Key_Space) << none << " " << "BitBtn2" << "" << "Edit1";
        QTest::newRow("Alt+R in a field") << "Edit2" << int(Qt::Key_R) << alt << "r" << "BitBtn2" << "" << "Edit1";
        QTest::newRow("Alt+Shift+R in a field") << "Edit2" << int(Qt::Key_R) << (alt | shift) << "R" << "BitBtn2" << "" << "Edit1";
        QTest::newRow("Alt+C in a field") << "Edit2" << int(Qt::Key_C) << alt << "c" << "BitBtn3" << "" << "";
        QTest::newRow("Alt+R on a button") << "BitBtn1" << int(Qt::Key_R) << alt << "r" << "BitBtn2" << "" << "Edit1";
        // A bare letter is text in a field but acts as an accelerator when a button has the focus:
        // "2" becomes "2r" here, and the next row presses Retry with the same key.
        QTest::newRow("R in a field is typed") << "Edit2" << int(Qt::Key_R) << none << "r" << "" << "2r" << "Edit2";
        QTest::newRow("R on a button") << "BitBtn1" << int(Qt::Key_R) << none << "r" << "BitBtn2" << "" << "Edit1";
        QTest::newRow("capital C on a button") << "BitBtn1" << int(Qt::Key_C) << shift << "C" << "BitBtn3" << "" << "";
        QTest::newRow("Alt+O presses nothing") << "Edit2" << int(Qt::Key_O) << alt << "o" << "" << "2" << "Edit2";
        QTest::newRow("Alt+O on a button") << "BitBtn2" << int(Qt::Key_O) << alt << "o" << "" << "" << "BitBtn2";
        QTest::newRow("O on a button") << "BitBtn2" << int(Qt::Key_O) << none << "o" << "" << "" << "BitBtn2";
        QTest::newRow("other letter on a button") << "BitBtn1" << int(Qt::Key_X) << none << "x" << "" << "" << "BitBtn1";
        QTest::newRow("other letter in a field") << "Edit2" << int(Qt::Key_X) << none << "x" << "" << "2x" << "Edit2";
        QTest::newRow("Ctrl+R on a button") << "BitBtn1" << int(Qt::Key_R) << ctrl << "\x12" << "" << "" << "BitBtn1";
        // A layout that puts another letter on the R key: the character decides, not the key.
        QTest::newRow("Alt on the R key producing ka") << "Edit2" << int(Qt::Key_R) << alt << "к" << "" << "2" << "Edit2";
        QTest::newRow("R key producing ka on a button") << "BitBtn1" << int(Qt::Key_R) << none << "к" << "" << "" << "BitBtn1";
        QTest::newRow("Alt on another key producing r") << "Edit2" << int(Qt::Key_O) << alt << "r" << "BitBtn2" << "" << "Edit1";
        // Super (Meta) counts like Ctrl: no accelerator, no button, nothing typed.
        QTest::newRow("Super+R in a field") << "Edit2" << int(Qt::Key_R) << super << "r" << "" << "2" << "Edit2";
        QTest::newRow("Super+Shift+C in a field") << "Edit2" << int(Qt::Key_C) << (super | shift) << "C" << "" << "2" << "Edit2";
        QTest::newRow("Super+Alt+R in a field") << "Edit2" << int(Qt::Key_R) << (super | alt) << "r" << "" << "2" << "Edit2";
        QTest::newRow("Super+R on a button") << "BitBtn1" << int(Qt::Key_R) << super << "r" << "" << "" << "BitBtn1";
        QTest::newRow("Super+C on a button") << "BitBtn1" << int(Qt::Key_C) << super << "c" << "" << "" << "BitBtn1";
        QTest::newRow("Super+Enter in a field") << "Edit2" << int(Qt::Key_Return) << super << cr << "" << "2" << "Edit2";
        QTest::newRow("Super+Enter on Retry") << "BitBtn2" << int(Qt::Key_Return) << super << cr << "" << "" << "BitBtn2";
        QTest::newRow("Super+Tab moves nothing") << "Edit2" << int(Qt::Key_Tab) << super << "\t" << "" << "2" << "Edit2";
        QTest::newRow("F1 in a field") << "Edit2" << int(Qt::Key_F1) << none << "" << "" << "2" << "Edit2";
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, pressed);
        QFETCH(QString, fieldText);
        QFETCH(QString, focusAfter);

        FillFields();
        Control(focus)->setFocus(Qt::OtherFocusReason);
        QCOMPARE(FocusName(), focus);
        // Focus given by the program selects the whole text, and a typed character would then
        // replace it. end(false) drops the selection and puts the caret last, so r gives "2r" and
        // not "r".
        if (auto* edit = qobject_cast<TEdit*>(Control(focus)))
            edit->end(false);
        QSignalSpy ok(Form1->BitBtn1, &QAbstractButton::clicked);
        QSignalSpy retry(Form1->BitBtn2, &QAbstractButton::clicked);
        QSignalSpy close(Form1->BitBtn3, &QAbstractButton::clicked);

        PressKey(key, Qt::KeyboardModifiers(modifiers), text);

        QCOMPARE(ok.count(), pressed == "BitBtn1" ? 1 : 0);
        QCOMPARE(retry.count(), pressed == "BitBtn2" ? 1 : 0);
        QCOMPARE(close.count(), pressed == "BitBtn3" ? 1 : 0);
        QCOMPARE(Form1->isVisible(), pressed != "BitBtn3");
        // Close has hidden the window, so no focus or field text is left to check. The last two
        // columns of the Close rows are never compared.
        if (pressed == "BitBtn3")
            return;
        QCOMPARE(FocusName(), focusAfter);
        // This reads the field that had the focus before the key, not the one named by focusAfter:
        // for Tab in Edit2 it checks that Edit2 still holds "2" while the focus is on Edit3.
        if (auto* edit = qobject_cast<TEdit*>(Control(focus)))
            QCOMPARE(edit->text(), fieldText);
        // OK writes only the result field; Retry empties all six.
        if (pressed == "BitBtn1")
            QCOMPARE(Form1->Edit5->text(), kMass);
        if (pressed == "BitBtn2") {
            for (TEdit* e : {Form1->Edit1, Form1->Edit2, Form1->Edit3, Form1->Edit4, Form1->Edit5,
                             Form1->Edit6})
                QVERIFY(e->text().isEmpty());
        }
    }

    // A text that does not fit the field's 32,767 characters is refused whole, never cut.
    void fieldLimitRefusesWhole_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        const QString full(32767, u'7');
        // The paste has 100,000 characters. Cut to fit, it would leave the 5 followed by 32,766
        // zeros, a quite different number; refused, it leaves the 5 alone.
        QTest::newRow("long paste after a digit") << "5" << false << QString(99999, u'0') + "2" << "5";
        QTest::newRow("one over the limit") << "" << false << QString(32768, u'1') << "";
        QTest::newRow("exactly the limit") << "" << false << full << full;
        QTest::newRow("limit with one already there") << "9" << false << QString(32767, u'1') << "9";
        // The selected characters do not count, since the paste replaces them: 5 - 5 + 32,767 is
        // exactly the limit. Without a selection even one digit already there makes the paste too
        // long, as the row above shows.
        QTest::newRow("replacing the selection fits") << "12345" << true << full << full;
        QTest::newRow("typed into a full field") << full << false << "8" << full;
    }
    void fieldLimitRefusesWhole()
    {
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        TEdit* field = Form1->Edit2;
        field->setText(before);
        field->setFocus(Qt::MouseFocusReason);
        if (selectAll)
            field->selectAll();
        else
            field->end(false);
        // A single character is typed as a key and anything longer goes through the clipboard, so
        // both ways into the field meet the limit. Qt's key codes for digits equal their character
        // codes, which lets "8" serve as its own key.
        if (pasted.size() == 1) {
            PressKey(pasted[0].unicode(), Qt::NoModifier, pasted);
        } else {
            QApplication::clipboard()->setText(pasted);
            PressKey(Qt::Key_V, Qt::ControlModifier, "\x16");
        }
        QCOMPARE(field->text().size(), after.size());
        QCOMPARE(field->text(), after);
    }

    // Up and Down move the caret in a field as Left and Right do: from 1, Down leads to 2, Up back
    // to 1 and Left to 0.
    void caretMovesInField()
    {
        Form1->Edit2->setText("abc");
        Form1->Edit2->setFocus();
        Form1->Edit2->setCursorPosition(1);
        PressKey(Qt::Key_Down);
        QCOMPARE(Form1->Edit2->cursorPosition(), 2);
        PressKey(Qt::Key_Up);
        PressKey(Qt::Key_Left);
        QCOMPARE(Form1->Edit2->cursorPosition(), 0);
    }

    void spacePressesOnRelease()
    {
        Form1->BitBtn2->setFocus();
        QSignalSpy retry(Form1->BitBtn2, &QAbstractButton::clicked);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(Form1->BitBtn2, &press);
        QCOMPARE(retry.count(), 0);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(Form1->BitBtn2, &release);
        QCOMPARE(retry.count(), 1);
    }

    void tabOrderBothWays()
    {
        const QStringList order = {"BitBtn1", "BitBtn2", "BitBtn3", "Edit1", "Edit2",
                                   "Edit3",   "Edit4",   "Edit5",   "Edit6"};
        QCOMPARE(FocusName(), order[0]);
        // There are nine controls. The last step has i = 9, and 9 % 9 = 0 expects the focus back
        // on BitBtn1. The loop after it starts there, so its first Shift+Tab must wrap the other
        // way, to order[8], Edit6, and its last one ends on BitBtn1 again.
        for (int i = 1; i <= order.size(); ++i) {
            PressKey(Qt::Key_Tab, Qt::NoModifier, "\t");
            QCOMPARE(FocusName(), order[i % order.size()]);
        }
        for (int i = order.size() - 1; i >= 0; --i) {
            PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(FocusName(), order[i]);
        }
    }

    // Arrows follow the same ring as Tab and are not confined to the buttons: Down from the last
    // button enters the first field, and Up from the first button wraps to the last field.
    void arrowsWrapOnButtons()
    {
        Form1->BitBtn3->setFocus();
        PressKey(Qt::Key_Down);
        QCOMPARE(FocusName(), QStringLiteral("Edit1"));
        Form1->BitBtn1->setFocus();
        PressKey(Qt::Key_Up);
        QCOMPARE(FocusName(), QStringLiteral("Edit6"));
    }

    // The default mark follows what Enter would press. A focused button takes the mark for itself,
    // and once a field has the focus it belongs to OK, the button that Enter presses from there.
    void outlineOnTheButtonEnterPresses()
    {
        for (TBitBtn* focused : {Form1->BitBtn2, Form1->BitBtn3, Form1->BitBtn1}) {
            focused->setFocus();
            for (TBitBtn* b : {Form1->BitBtn1, Form1->BitBtn2, Form1->BitBtn3})
                QCOMPARE(b->isDefault(), b == focused);
        }
        Form1->Edit4->setFocus();
        QVERIFY(Form1->BitBtn1->isDefault());
        QVERIFY(!Form1->BitBtn2->isDefault() && !Form1->BitBtn3->isDefault());
        // Drawn: the dark outline round OK, the light bevel edge on the others.
        const QColor outline = Form1->palette().color(QPalette::Shadow);
        const QImage ok = Form1->BitBtn1->grab().toImage();
        // The middle of the left, right, top and bottom edges, for a button whose last column is
        // 74 and last row 24, so a missing side of the outline is noticed.
        for (QPoint p : {QPoint(0, 12), QPoint(74, 12), QPoint(37, 0), QPoint(37, 24)})
            QCOMPARE(ok.pixelColor(p), outline);
        QCOMPARE(Form1->BitBtn2->grab().toImage().pixelColor(0, 12),
                 Form1->palette().color(QPalette::Light));
    }

    void autoSelect()
    {
        FillFields();
        Form1->Edit2->setFocus();
        PressKey(Qt::Key_Tab, Qt::NoModifier, "\t");
        QCOMPARE(Form1->Edit3->selectedText(), QStringLiteral("7800"));
        PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(Form1->Edit2->selectedText(), QStringLiteral("2"));
        QVERIFY(!Form1->Edit3->hasSelectedText());

        // By the program: selected.
        Form1->Edit4->setFocus();
        QCOMPARE(Form1->Edit4->selectedText(), QStringLiteral("0.01"));

        // By a click: the caret goes where the click was, nothing selected.
        QTest::mouseClick(Form1->Edit6, Qt::LeftButton, {}, QPoint(Form1->Edit6->width() - 5, 10));
        QCOMPARE(FocusName(), QStringLiteral("Edit6"));
        QVERIFY(!Form1->Edit6->hasSelectedText());
        // The text is the single character "1" and the click falls 5 pixels from the right edge,
        // well past it, so the caret lands behind the character, at 1.
        QCOMPARE(Form1->Edit6->cursorPosition(), 1);
    }

    void clickPressesButton()
    {
        FillFields();
        Form1->Edit2->setFocus();
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
        QCOMPARE(FocusName(), QStringLiteral("BitBtn1"));
        QCOMPARE(Form1->Edit5->text(), kMass);
        // A double-click presses twice.
        QSignalSpy retry(Form1->BitBtn2, &QAbstractButton::clicked);
        // As the window system delivers it: press, release, double-click, release.
        const QPoint centre = Form1->BitBtn2->rect().center();
        QTest::mousePress(Form1->BitBtn2, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(Form1->BitBtn2, Qt::LeftButton, {}, centre);
        QMouseEvent dblclick(QEvent::MouseButtonDblClick, QPointF(centre),
                             Form1->BitBtn2->mapToGlobal(QPointF(centre)), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
        // The double-click event stands in for the second press, with no ordinary press before it.
        // The button must take it as one, so that the release after it completes the second click
        // and the counter reaches 2.
        QApplication::sendEvent(Form1->BitBtn2, &dblclick);
        QTest::mouseRelease(Form1->BitBtn2, Qt::LeftButton, {}, centre);
        QCOMPARE(retry.count(), 2);
        // Retry has moved the focus to Edit1. Putting it on OK gives the clicks below a known
        // start, and any of them that took the focus would show in the last check.
        Form1->BitBtn1->setFocus();
        // Clicks on labels, the picture or the background do nothing.
        QTest::mouseClick(Form1->Label1, Qt::LeftButton);
        QTest::mouseClick(Form1->Image1, Qt::LeftButton);
        QTest::mouseClick(Form1->widget(), Qt::LeftButton, {}, QPoint(700, 280));
        QCOMPARE(FocusName(), QStringLiteral("BitBtn1"));
    }

    void retryAfterResult()
    {
        FillFields();
        // click() runs the handler without moving the focus, so the focus found on Edit1 at the
        // end was put there by Retry and not by a mouse or key.
        Form1->BitBtn1->click();
        QCOMPARE(Form1->Edit5->text(), kMass);
        Form1->BitBtn2->click();
        for (TEdit* e :
             {Form1->Edit1, Form1->Edit2, Form1->Edit3, Form1->Edit4, Form1->Edit5, Form1->Edit6})
            QVERIFY(e->text().isEmpty());
        QCOMPARE(FocusName(), QStringLiteral("Edit1"));
    }

    void okAfterError()
    {
        FillFields();
        Form1->Edit1->setText("abc");
        Form1->Edit3->setFocus();
        // Selects "80" inside "7800", a part on purpose: when the box closes and the focus
        // returns, selecting the whole text as on an ordinary entry would give "7800", and the
        // check below tells the two apart.
        Form1->Edit3->setSelection(1, 2);
        const auto boxes = RunAndDismissBoxes([] { PressKey(Qt::Key_Return, {}, "\r"); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].caption, Application->Title());
        QCOMPARE(boxes[0].text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(Form1->Edit5->text(), QStringLiteral("typed"));
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("abc"));
        QTRY_COMPARE(FocusName(), QStringLiteral("Edit3"));
        QCOMPARE(QApplication::activeWindow(), Form1);
        QCOMPARE(Form1->Edit3->selectedText(), QStringLiteral("80"));

        // The window works as before: OK again, now with a valid N.
        Form1->Edit1->setText("3");
        PressKey(Qt::Key_Return, {}, "\r");
        QCOMPARE(Form1->Edit5->text(), kMass);
    }

    void enterRightAfterStart()
    {
        // All fields empty: the error of an empty N, and the focus back on OK.
        const auto boxes = RunAndDismissBoxes([] { PressKey(Qt::Key_Return, {}, "\r"); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("'' is not a valid integer value."));
        QTRY_COMPARE(FocusName(), QStringLiteral("BitBtn1"));
    }

    void separatorFollowsSettingsChange()
    {
        const QByteArray before = qgetenv("LC_ALL");
        Application->SetOnSettingsChange(ReadLocaleSettings);
        qputenv("LC_ALL", "de_DE.UTF-8");
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(qApp, &change);
        if (DecimalSeparator() != ',') {
            qputenv("LC_ALL", before);
            ReadLocaleSettings();
            QSKIP("locale de_DE.UTF-8 is not generated");
        }
        FillFields();
        Form1->Edit4->setText("0,01");
        Form1->BitBtn1->click();
        // The result is only stored here and compared after the locale is restored. A failing
        // QCOMPARE returns at once, and would otherwise leave the comma separator in force for the
        // tests that follow.
        const QString result = Form1->Edit5->text();

        qputenv("LC_ALL", before);
        // This second event must be sent while ReadLocaleSettings is still the handler. Clearing
        // the handler first would leave the comma in use although LC_ALL is back to its old value.
        QApplication::sendEvent(qApp, &change);
        Application->SetOnSettingsChange({});
        QCOMPARE(result, QStringLiteral("4078,77524316745"));
        QCOMPARE(DecimalSeparator(), '.');
    }

    void closeBoxClosesWithoutAsking()
    {
        // No box watcher runs here, so a modal question would hold close() up instead of being
        // dismissed. close() returns true only if the window accepted the request.
        QVERIFY(Form1->close());
        QVERIFY(!Form1->isVisible());
    }
};

std::unique_ptr<QObject> MakeKeyboardTest()
{
    return std::make_unique<KeyboardTest>();
}

#include "KeyboardTest.moc"
