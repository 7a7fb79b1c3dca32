// The statement picture in the real window: read from the window description with its header only,
// decoded once at the first paint, drawn unscaled at Image1's corner over the window's background,
// a decoding error at the first paint shown by the error display after the paint, and on a display
// of 8 or fewer bits a palette of at most 236 colours.

#include "JpegSegments.h"
#include "TestData.h"

#include "../ui/BoxWatcher.h"
#include "../ui/Window.h"

#include "toolkit/JPEGImageKind.h"
#include "toolkit/SystemColors.h"
#include "toolkit/TApplication.h"
#include "toolkit/TImage.h"
#include "toolkit/TJPEGImage.h"

#include <QTest>

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

class WindowPictureTest : public QObject {
    Q_OBJECT

private:
    static TJPEGImage* Picture() { return dynamic_cast<TJPEGImage*>(Form1->Image1->Picture()); }

    // The client area as the screen shows it.
    static QImage Shot() { return Form1->grab().toImage().convertToFormat(QImage::Format_RGB32); }

private slots:
    void cleanup() { CloseWindow(); }

    void kindIsRegistered()
    {
        const TGraphicKind* kind = FindGraphicKind("TJPEGImage");
        QVERIFY(kind);
        QCOMPARE(kind->description, QStringLiteral("JPEG Image File"));
        QCOMPARE(FindGraphicKindByExtension("jpg"), kind);
        QCOMPARE(FindGraphicKindByExtension("JPEG"), kind);
    }

    void builtWindowKnowsTheSizeButHasNoBitmap()
    {
        Form1 = new TForm1;
        QVERIFY(Picture());
        QCOMPARE(Picture()->Width(), 755);
        QCOMPARE(Picture()->Height(), 137);
        QCOMPARE(Picture()->Bitmap(), nullptr);
    }

    void firstPaintDecodesOnceAndDrawsAtTheCorner()
    {
        OpenWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QTRY_VERIFY(Picture()->Bitmap());
        const qint64 key = Picture()->Bitmap()->cacheKey();

        for (int round = 0; round < 2; ++round) {
            const QImage shot = Shot();
            const QImage bitmap = Picture()->Bitmap()->convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shot.copy(8, 24, 755, 137), bitmap);
            // The six columns of Image1 that the picture leaves show the window.
            for (int y = 24; y <= 160; ++y)
                for (int x = 763; x <= 768; ++x)
                    QCOMPARE(QColor(shot.pixel(x, y)), cl3DLight);
            // Covered and uncovered: painted again, not decoded again.
            Form1->hide();
            Form1->show();
            QVERIFY(QTest::qWaitForWindowExposed(Form1));
            Form1->repaint();
            QCOMPARE(Picture()->Bitmap()->cacheKey(), key);
        }
    }

    void decodingErrorAtTheFirstPaintIsShownAfterItAndNotRepeated()
    {
        OpenWindow();
        const JpegLayout layout = ParseJpeg(StatementJpeg());
        // The scan names a Huffman table that the stream never defines: the header reads, the
        // decoding fails.
        auto picture = std::make_unique<TJPEGImage>();
        picture->LoadFromBytes(Patched(StatementJpeg(), PayloadOffset(layout, 0xDA) + 2, "\x22"));
        Form1->Image1->SetPicture(std::move(picture));

        const auto boxes = RunAndDismissBoxes([] { Form1->Image1->repaint(); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("JPEG error #%1.").arg(JERR_NO_HUFF_TABLE));
        QCOMPARE(boxes[0].caption, Application->Title());
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QVERIFY(Picture()->Bitmap());

        // The program goes on; later paints draw what the bitmap holds and show nothing.
        const auto later = RunAndDismissBoxes([] { Form1->Image1->repaint(); }, 1, 300);
        QCOMPARE(later.size(), std::size_t(0));
        QVERIFY(Form1->isVisible());
        Form1->Edit1->setText("3");
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("3"));
    }

    // An update of several rectangles (a window dragged across the picture uncovers an L) is
    // drawn as one of the whole picture would be, and hands no work to threads that under a
    // limit of threads might never start.
    void updateOfSeveralRectanglesOnTheCallingThread()
    {
        OpenWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QTRY_VERIFY(Picture()->Bitmap());
        const QImage whole = Form1->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRegion uncovered = QRegion(0, 0, 400, 137) + QRegion(0, 0, 755, 60) + QRegion(500, 100, 200, 37);
        const int before = ThreadCount();
        QImage canvas(whole.size(), QImage::Format_RGB32);
        canvas.fill(Qt::black);
        Form1->Image1->render(&canvas, QPoint(), uncovered);
        QCOMPARE(ThreadCount(), before);
        for (const QRect& part : uncovered)
            QCOMPARE(canvas.copy(part), whole.copy(part));
    }

    void paletteOnDisplaysOfEightOrFewerBits()
    {
        const QByteArray expected = qgetenv("CYLMASS_EXPECT_DEPTH");
        if (!expected.isEmpty())
            QCOMPARE(TJPEGImage::ScreenDepth(), expected.toInt());
        OpenWindow();
        QTRY_VERIFY(Picture()->Bitmap());
        const QImage& bitmap = *Picture()->Bitmap();
        if (TJPEGImage::ScreenDepth() > 8) {
            QCOMPARE(bitmap.format(), QImage::Format_RGB888);
            return;
        }
        QCOMPARE(bitmap.format(), QImage::Format_Indexed8);
        QVERIFY(bitmap.colorCount() <= 236);
        // On the screen the text is dark on light, where the picture lies.
        const QImage shot = Shot();
        int dark = 0, light = 0;
        for (int y = 24; y < 24 + 137; ++y)
            for (int x = 8; x < 8 + 755; ++x) {
                dark += qGray(shot.pixel(x, y)) < 64;
                light += qGray(shot.pixel(x, y)) > 224;
            }
        QVERIFY2(dark > 2000, qPrintable(QString::number(dark)));
        QVERIFY2(light > 755 * 137 * 3 / 4, qPrintable(QString::number(light)));
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const JPEGImageKind jpegKind;
    WindowPictureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowPictureTest.moc"
