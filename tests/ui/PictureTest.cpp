// The registry of picture kinds, the stored form of a picture and how the image control draws it.

#include "TestPicture.h"

#include "toolkit/GraphicKinds.h"
#include "toolkit/StoredPicture.h"
#include "toolkit/SystemColors.h"
#include "toolkit/TImage.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

namespace {

// A plain window of the given size painted in the window colour, to hold an image control.
void FillWithWindowColour(QWidget& window, QSize size)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, cl3DLight);
    window.setPalette(palette);
    // Makes the window paint its palette colour itself, which the pixel checks below compare
    // against.
    window.setAutoFillBackground(true);
    window.resize(size);
}

}  // namespace

// A registration lasts as long as its TGraphicKindRegistration object, so each test that needs the
// kind holds one locally and leaves nothing behind for the next.
class PictureTest : public QObject {
    Q_OBJECT

private slots:
    void registry()
    {
        QVERIFY(!FindGraphicKind("TTestPicture"));
        {
            TGraphicKindRegistration kind("TTestPicture", {"tst", "TEST"}, "Test Picture",
                                          TTestPicture::Create);
            const TGraphicKind* found = FindGraphicKind("TTestPicture");
            QVERIFY(found);
            QCOMPARE(found->description, QStringLiteral("Test Picture"));
            // Extensions match without regard to case, whichever side has the capitals: "TEST" is
            // found as "test" and "tst" as "TST". Class names, below, must match exactly.
            QCOMPARE(FindGraphicKindByExtension("test"), found);
            QCOMPARE(FindGraphicKindByExtension("TST"), found);
            QVERIFY(!FindGraphicKindByExtension("png"));
            QVERIFY(!FindGraphicKind("ttestpicture"));
        }
        // The block's end destroyed the registration, and with it both ways of finding the kind.
        QVERIFY(!FindGraphicKind("TTestPicture"));
        QVERIFY(!FindGraphicKindByExtension("tst"));
    }

    void storedForm()
    {
        const QByteArray stored = StoredPicture("TTestPicture", "30x7");
        // one length byte, the name, a 32-bit little-endian count, the bytes
        QCOMPARE(stored.size(), 1 + 12 + 4 + 4);
        QCOMPARE(int(stored[0]), 12);
        // The count follows the length byte and the 12 name bytes, at offset 13. The explicit size
        // 4 is needed because the literal contains zero bytes.
        QCOMPARE(stored.mid(13, 4), QByteArray("\x04\x00\x00\x00", 4));

        TGraphicKindRegistration kind("TTestPicture", {"tst"}, "Test Picture", TTestPicture::Create);
        // Only the counted bytes may reach the picture: "30x7trailing" would make TTestPicture
        // throw.
        std::unique_ptr<TGraphic> picture = ReadStoredPicture(stored + "trailing");
        QCOMPARE(picture->Width(), 30);
        QCOMPARE(picture->Height(), 7);
    }

    void badStoredForms_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        // The good form has 21 bytes, and the cuts fall in different parts of it: 5 bytes end
        // within the name, 15 within the count, and 20 leave three of the four picture bytes.
        const QByteArray good = StoredPicture("TTestPicture", "30x7");
        QTest::newRow("empty") << QByteArray() << "Stream read error";
        QTest::newRow("name cut") << good.left(5) << "Stream read error";
        QTest::newRow("count cut") << good.left(15) << "Stream read error";
        QTest::newRow("bytes cut") << good.chopped(1) << "Stream read error";
        QTest::newRow("unknown kind") << StoredPicture("TOther", "1x1") << "Class TOther not found";
        // "junk" has no 'x', so LoadFromBytes() throws, and its message must come through the
        // reader unchanged.
        QTest::newRow("the kind refuses the bytes") << StoredPicture("TTestPicture", "junk")
                                                    << "Bad test picture";
    }
    void badStoredForms()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        TGraphicKindRegistration kind("TTestPicture", {"tst"}, "Test Picture", TTestPicture::Create);
        try {
            ReadStoredPicture(data);
            // QFAIL records the failure and returns, so the handler below does not see it.
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(QString::fromStdString(e.Message()), message);
        }
    }

    void imageReadsItsPictureData()
    {
        TGraphicKindRegistration kind("TTestPicture", {"tst"}, "Test Picture", TTestPicture::Create);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(StoredPicture("TTestPicture", "12x5"));
        // Closing flushes the data, so that it can be read by name; the file itself stays until
        // the QTemporaryFile is destroyed.
        file.close();
        TImage image;
        image.setPictureData(file.fileName());
        QVERIFY(image.Picture());
        QCOMPARE(image.Picture()->Width(), 12);

        TImage missing;
        QVERIFY_THROWS_EXCEPTION(Exception, missing.setPictureData(":/no/such/picture"));
        // A failed load leaves the control without a picture.
        QVERIFY(!missing.Picture());
    }

    void drawnUnscaledAtTheCorner()
    {
        QWidget window;
        FillWithWindowColour(window, {100, 60});
        auto* image = new TImage(&window);
        // Larger than the 40 by 20 picture both ways, so stretching or centring would show.
        image->setGeometry(10, 10, 50, 30);
        auto picture = std::make_unique<TTestPicture>();
        picture->LoadFromBytes("40x20");
        image->SetPicture(std::move(picture));

        // The grab is what makes the control draw, so it must come before lastRect is read.
        const QImage shot = window.grab().toImage();
        QCOMPARE(TTestPicture::lastRect, QRect(0, 0, 40, 20));
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::red));
        // The last covered pixel: 10 + 40 - 1 = 49 and 10 + 20 - 1 = 29.
        QCOMPARE(shot.pixelColor(49, 29), QColor(Qt::red));
        // What the picture leaves of the control shows the window's background.
        QCOMPARE(shot.pixelColor(50, 10), cl3DLight);
        QCOMPARE(shot.pixelColor(10, 30), cl3DLight);
        QCOMPARE(image->focusPolicy(), Qt::NoFocus);
    }

    void emptyImageShowsBackground()
    {
        QWidget window;
        FillWithWindowColour(window, {40, 40});
        auto* image = new TImage(&window);
        image->setGeometry(0, 0, 40, 40);
        // A control without a picture must paint nothing of its own.
        QCOMPARE(window.grab().toImage().pixelColor(20, 20), cl3DLight);
    }
};

// The caller owns the test object.
std::unique_ptr<QObject> MakePictureTest()
{
    return std::make_unique<PictureTest>();
}

#include "PictureTest.moc"
