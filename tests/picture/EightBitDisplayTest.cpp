// On a display of 8 bits per pixel (run under `Xvfb -screen 0 1024x768x8`), a picture made the way
// the window makes it decodes into a palette of at most 236 colours.

#include "TestData.h"

#include "toolkit/TJPEGImage.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

TEST(EightBitDisplay, PictureDecodesTo236ColoursAndDraws)
{
    ASSERT_EQ(TJPEGImage::ScreenDepth(), 8);
    const auto graphic = TJPEGImage::Create();
    auto& picture = static_cast<TJPEGImage&>(*graphic);
    picture.LoadFromBytes(StatementJpeg());

    QImage canvas(755, 137, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    picture.Draw(painter, canvas.rect());
    painter.end();

    const QImage& bitmap = *picture.Bitmap();
    EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_LE(bitmap.colorCount(), 236);
    EXPECT_EQ(canvas, bitmap.convertToFormat(QImage::Format_RGB32));
    // The dark text survives the palette: some pixels are near black, most near white.
    int dark = 0, light = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const int g = qGray(bitmap.pixel(x, y));
            dark += g < 64;
            light += g > 224;
        }
    EXPECT_GT(dark, 2000);
    EXPECT_GT(light, 755 * 137 * 3 / 4);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
