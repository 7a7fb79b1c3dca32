// The title rule and the error display's full-stop rule.

#include "toolkit/ErrorText.h"
#include "toolkit/Title.h"

#include <QTest>

#include <memory>

class TextRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The rows together fix the rule: take the name after the last slash, cut it at its first dot,
    // keep the first letter as it is and lower the rest.
    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("capitals, one dot") << "/opt/tools/CALC.EXE" << "Calc";
        QTest::newRow("first dot, not the last") << "/home/u/calc.new.exe" << "calc";
        QTest::newRow("no dot") << "/usr/bin/MyCalc" << "Mycalc";
        QTest::newRow("this program") << "/usr/local/bin/cylmass" << "cylmass";
        // The dot in "a.b" must not cut anything, so the folders have to go first.
        QTest::newRow("dot in a folder name") << "/opt/a.b/Prog" << "Prog";
        QTest::newRow("Cyrillic lowered") << "/x/ПРОГРАММА" << "Программа";
    }
    void title()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(TitleFromPath(path), title);
    }

    // The rows agree with a rule by character code: a last character up to '.' in ASCII order gets
    // no full stop, later ones do, and an empty message stays empty.
    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "'abc' is not a valid integer value"
                                << "'abc' is not a valid integer value.";
        QTest::newRow("overflow") << "Floating point overflow" << "Floating point overflow.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
        QTest::newRow("closing parenthesis") << "(x)" << "(x)";
        QTest::newRow("hyphen") << "a-" << "a-";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("blank") << "a " << "a ";
        QTest::newRow("control character") << "a\n" << "a\n";
        // The slash comes directly after '.' in ASCII, so this row and "full stop" mark the two
        // sides of the limit.
        QTest::newRow("slash") << "a/" << "a/.";
        QTest::newRow("digit") << "JPEG error #42" << "JPEG error #42.";
        QTest::newRow("question mark") << "Why?" << "Why?.";
        QTest::newRow("closing bracket") << "[x]" << "[x].";
        QTest::newRow("Cyrillic letter") << "Ошибка" << "Ошибка.";
    }
    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorDisplayText(message), shown);
    }
};

// Gives the caller ownership of a test class that is defined only here.
std::unique_ptr<QObject> MakeTextRulesTest()
{
    return std::make_unique<TextRulesTest>();
}

#include "TextRulesTest.moc"
