// Where the controls are, how they look, scroll bars, and the layout scaled to 120 pixels per inch.

#include "Window.h"

#include "toolkit/SystemColors.h"

#include <QScreen>
#include <QScrollBar>

#include <memory>

namespace {

// The result is rounded so that it can be compared exactly. Pixel positions are checked only at 96
// or 120; the 96 layout tests and the 120 test skip at other values.
int ScreenPpi()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

// The search goes through all descendants, because the controls sit under Form1->widget() and not
// directly under Form1. An unknown name gives null.
QWidget* Control(const char* name)
{
    return Form1->findChild<QWidget*>(QString::fromLatin1(name));
}

// The bounding box of the pixels that differ from the label's top-left one, so that corner must
// hold no text. A label that draws nothing gives an empty rectangle.
QRect InkRect(QWidget* label)
{
    const QImage image = label->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    // Uniting a null rectangle with a pixel gives just that pixel, so the origin is not dragged
    // into the result.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    // Moved into the parent's coordinates, to be comparable with geometry(): ink at (1, 2) in a
    // label at (8, 176) becomes (9, 178).
    return ink.translated(label->pos());
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so controls()
    // opens and closes the window once per row.
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<QString>("text");
        // Rectangles are x, y, width, height within Form1->widget(). The text is compared for
        // labels and buttons only, so the empty strings of Image1 and the Edit rows check nothing.
        const struct {
            const char* name;
            QRect rect;
            const char* text;
        } rows[] = {
            {"Label1", {8, 176, 59, 13}, "Введите N="},
            {"Label2", {208, 176, 59, 13}, "Введите H="},
            {"Label3", {8, 208, 149, 13}, "Введите плотность металла="},
            {"Label4", {304, 212, 138, 13}, "Введите толщину стенок = "},
            {"Label5", {8, 248, 90, 13}, "Масса цилиндров"},
            {"Label6", {8, 8, 82, 13}, "Условие задачи"},
            {"Image1", {8, 24, 761, 137}, ""},
            {"Label7", {408, 176, 59, 13}, "Введите R="},
            {"BitBtn1", {600, 176, 75, 25}, "OK"},
            {"BitBtn2", {600, 208, 75, 25}, "&Retry"},
            {"BitBtn3", {600, 240, 75, 25}, "&Close"},
            {"Edit1", {72, 176, 121, 21}, ""},
            {"Edit2", {272, 176, 121, 21}, ""},
            {"Edit3", {168, 208, 121, 21}, ""},
            {"Edit4", {456, 208, 137, 21}, ""},
            {"Edit5", {8, 264, 121, 21}, ""},
            {"Edit6", {472, 176, 121, 21}, ""},
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.rect
                                    << QString::fromUtf8(row.text);
    }
    void controls()
    {
        if (ScreenPpi() != 96)
            QSKIP("laid out for 96 pixels per inch");
        QFETCH(QString, name);
        QFETCH(QRect, designed);
        QFETCH(QString, text);
        QWidget* control = Control(name.toLatin1().constData());
        QVERIFY(control);
        // geometry() is relative to the parent, so the designed numbers mean something only once
        // the parent is known.
        QCOMPARE(control->parentWidget(), Form1->widget());
        const QRect actual = control->geometry();
        QCOMPARE(actual.topLeft(), designed.topLeft());
        if (auto* label = qobject_cast<TLabel*>(control)) {
            QCOMPARE(label->text(), text);
            // Labels size themselves to their text: Liberation Sans is within a pixel of the design.
            QVERIFY2(qAbs(actual.width() - designed.width()) <= 1,
                     qPrintable(QString::number(actual.width())));
            QCOMPARE(actual.height(), designed.height());
        } else {
            // Everything but a label has a fixed size and gets no tolerance.
            QCOMPARE(actual.size(), designed.size());
        }
        if (auto* button = qobject_cast<TBitBtn*>(control))
            QCOMPARE(button->Caption(), text);
    }

    void window()
    {
        QCOMPARE(Form1->windowTitle(), QString());
        QCOMPARE(Form1->framePosition(), QPoint(47, 358));
        QCOMPARE(Form1->size(), QSize(769, 293));
        QCOMPARE(Form1->font().family(), QStringLiteral("Liberation Sans"));
        // A plain return and not QSKIP, since the checks above hold at every resolution and have
        // already run.
        if (ScreenPpi() != 96)
            return;
        QCOMPARE(Form1->font().pixelSize(), 11);
        // The content ends at its furthest controls: Image1 reaches 8 + 761 = 769 across and Edit5
        // 264 + 21 = 285 down. That fits into 769 by 293, hence no scroll bars.
        QCOMPARE(Form1->widget()->size(), QSize(769, 285));
        QVERIFY(!Form1->horizontalScrollBar()->isVisible());
        QVERIFY(!Form1->verticalScrollBar()->isVisible());
    }

    void colours()
    {
        if (ScreenPpi() != 96)
            QSKIP("laid out for 96 pixels per inch");
        // Of the points below, (765, 100) lies inside Image1 and (700, 290) under the content,
        // which is only 285 high.
        const QImage image = Form1->grab().toImage();
        // The background, also where no picture covers Image1 and beyond the controls.
        for (QPoint p : {QPoint(2, 2), QPoint(765, 100), QPoint(700, 290), QPoint(300, 250)})
            QCOMPARE(QColor(image.pixel(p)), cl3DLight);
        // Inside a field, and inside a button clear of glyph and caption.
        QCOMPARE(QColor(image.pixel(150, 186)), clWindow);
        // BitBtn2 starts at (600, 208), so this point is 3 pixels in and 4 down.
        QCOMPARE(QColor(image.pixel(603, 212)), clBtnFace);
    }

    // As a slot this also runs alone at whatever resolution is set; scaledTo120Ppi() calls it
    // again after its own checks.
    void labelsDoNotOverlap()
    {
        // Direct children share one parent, so their geometries can be compared with each other.
        const QList<QWidget*> controls =
            Form1->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* a : controls) {
            for (QWidget* b : controls) {
                if (a != b)
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(a->objectName() + " overlaps " + b->objectName()));
            }
            if (qobject_cast<TLabel*>(a)) {
                const QRect ink = InkRect(a);
                QVERIFY2(!ink.isEmpty(), qPrintable(a->objectName()));
                // The text is drawn whole inside the label, so nothing runs into its neighbour.
                QVERIFY2(a->geometry().contains(ink), qPrintable(a->objectName()));
            }
        }
    }

    void scrollBarsOnSmallWindow()
    {
        if (ScreenPpi() != 96)
            QSKIP("laid out for 96 pixels per inch");
        // Smaller than the 769 by 285 content both ways, so both bars are needed.
        Form1->resize(500, 200);
        QTRY_VERIFY(Form1->horizontalScrollBar()->isVisible());
        QVERIFY(Form1->verticalScrollBar()->isVisible());

        // A control that gets the focus is scrolled into view.
        Form1->Edit4->setFocus(Qt::TabFocusReason);
        // mapTo() gives the position after scrolling, whereas geometry() stays the same. Edit4
        // ends at 456 + 137 = 593, beyond a 500 pixel window, so the view has to move right.
        QTRY_VERIFY(Form1->viewport()->rect().contains(
            QRect(Form1->Edit4->mapTo(Form1->viewport(), QPoint(0, 0)), Form1->Edit4->size())));
        QVERIFY(Form1->horizontalScrollBar()->value() > 0);

        // Larger than the content only adds background.
        Form1->resize(1000, 400);
        QTRY_VERIFY(!Form1->horizontalScrollBar()->isVisible());
        QVERIFY(!Form1->verticalScrollBar()->isVisible());
        QCOMPARE(Form1->Edit4->geometry(), QRect(456, 208, 137, 21));
    }

    void scaledTo120Ppi()
    {
        if (ScreenPpi() != 120)
            QSKIP("needs QT_FONT_DPI=120");
        // -11 scaled by 120/96 is -14; Liberation Sans at 14 pixels is 16 high, so positions and
        // sizes scale by 16/13.
        QCOMPARE(Form1->font().pixelSize(), 14);
        QCOMPARE(QFontMetrics(Form1->font()).height(), 16);
        // Edges are scaled and rounded, and the size is their difference. The left edge 600 * 16 /
        // 13 gives 738 and the right edge 675 gives 831, so the width is 93, where scaling 75
        // alone would give 92.
        QCOMPARE(Control("BitBtn1")->geometry(), QRect(738, 217, 93, 30));
        QCOMPARE(Control("Image1")->geometry(), QRect(10, 30, 936, 168));
        QCOMPARE(Control("Edit4")->pos(), QPoint(561, 256));
        QCOMPARE(Control("Edit4")->width(), 169);
        // Fields take their height from the font; labels from their text.
        QCOMPARE(Control("Edit4")->height(), 16 + 8);
        QCOMPARE(Control("Label4")->pos(), QPoint(374, 261));
        QCOMPARE(Control("Label4")->height(), 16);
        // The window keeps its size; the larger content scrolls.
        QCOMPARE(Form1->size(), QSize(769, 293));
        QTRY_VERIFY(Form1->horizontalScrollBar()->isVisible());
        QVERIFY(Form1->verticalScrollBar()->isVisible());
        // Again the furthest edges: Image1 ends at 10 + 936 = 946, and Edit5 at 325 + 24 = 349.
        QCOMPARE(Form1->widget()->size(), QSize(946, 349));
        // A failure in there returns only from that function, but still fails this test.
        labelsDoNotOverlap();
    }
};

// Returned as a QObject, because the class is known only inside this source file; the caller owns
// it.
std::unique_ptr<QObject> MakeLayoutTest()
{
    return std::make_unique<LayoutTest>();
}

#include "LayoutTest.moc"
