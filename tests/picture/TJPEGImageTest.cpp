// The JPEG picture kind: header-only loading, one decode at the first Draw, the codec's errors as
// EJPEG, its warnings ignored, and pixels equal to those of the codec's own djpeg.

#include "Djpeg.h"
#include "JpegSegments.h"
#include "TestData.h"

#include "toolkit/EJPEG.h"
#include "toolkit/TJPEGImage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// The static is filled on the first call, so the file is read once, while a test runs, and every
// later call gets a reference to the same bytes.
const QByteArray& Stream()
{
    static const QByteArray stream = StatementJpeg();
    return stream;
}

// These offsets hold for the unmodified stream only, so each damaged copy is built from Stream()
// and never from another damaged copy.
const JpegLayout& Layout()
{
    static const JpegLayout layout = ParseJpeg(Stream());
    return layout;
}

// This overload hides the global one from ordinary lookup. The two-argument call below still finds
// it by argument-dependent lookup, because JpegLayout is declared in the global namespace.
qsizetype PayloadOffset(int marker)
{
    return PayloadOffset(Layout(), marker);
}

QByteArray Patched(qsizetype offset, const QByteArray& bytes)
{
    return Patched(Stream(), offset, bytes);
}

// Keeps everything up to the scan data plus the given number of its bytes, so the copy lacks the
// end marker; 0 ends it right behind the scan header.
QByteArray CutAfterScanHeader(qsizetype entropyBytes)
{
    return Stream().left(Layout().entropyOffset + entropyBytes);
}

// A second frame header between the scan and the end of the image.
QByteArray WithSecondFrame()
{
    const JpegSegment* sof = FindSegment(Layout(), 0xC0);
    QByteArray s = Stream();
    // The last two bytes are the end marker, so the copy goes in just before them. The 4 counts
    // 0xFF, the marker byte and the two length bytes: a three-component frame has a 15-byte
    // payload, so 19 bytes are inserted.
    s.insert(s.size() - 2, s.mid(sof->offset, 4 + sof->payload.size()));
    return s;
}

// The canvas comes in by value, so the caller's image keeps its pixels and the painted copy is
// returned.
QImage Paint(TJPEGImage& picture, QImage canvas)
{
    QPainter painter(&canvas);
    picture.Draw(painter, QRect(0, 0, picture.Width(), picture.Height()));
    return canvas;
}

// 761 is six columns wider than the 755 of the picture, and the uniform grey makes any drawing
// beyond its right edge show up.
QImage Canvas()
{
    QImage canvas(761, 137, QImage::Format_RGB32);
    canvas.fill(QColor(0xE3, 0xE3, 0xE3));
    return canvas;
}

TEST(TJPEGImage, LoadingReadsTheHeaderOnly)
{
    TJPEGImage picture(24);
    picture.LoadFromBytes(Stream());
    EXPECT_EQ(picture.Width(), 755);
    EXPECT_EQ(picture.Height(), 137);
    EXPECT_EQ(picture.Bitmap(), nullptr);
}

// In each format a window's image may have, the picture is drawn as its bitmap converted, on the
// calling thread: Qt converting it while painting hands the rows to worker threads, which under a
// limit of threads may never start.
TEST(TJPEGImage, DrawsInThePaintersFormatOnTheCallingThread)
{
    TJPEGImage picture(24);
    picture.LoadFromBytes(Stream());
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_RGB16, QImage::Format_RGB888}) {
        QImage canvas(755, 137, format);
        canvas.fill(Qt::black);
        // Counted before Paint, so the first round covers the decoding as well as the drawing;
        // later rounds reuse the bitmap.
        const int before = ThreadCount();
        const QImage painted = Paint(picture, canvas);
        EXPECT_EQ(ThreadCount(), before) << "format " << format;
        ASSERT_NE(picture.Bitmap(), nullptr);
        EXPECT_EQ(painted, picture.Bitmap()->convertToFormat(format)) << "format " << format;
    }
}

TEST(TJPEGImage, FirstDrawDecodesOnceAndLaterDrawsCopyTheSameBitmap)
{
    TJPEGImage picture(24);
    picture.LoadFromBytes(Stream());
    const QImage first = Paint(picture, Canvas());
    ASSERT_NE(picture.Bitmap(), nullptr);
    // QImage gives new contents a new cache key, so an unchanged key shows that the bitmap was
    // neither replaced nor written to.
    const qint64 key = picture.Bitmap()->cacheKey();
    const QImage second = Paint(picture, Canvas());
    EXPECT_EQ(picture.Bitmap()->cacheKey(), key) << "decoded again";
    EXPECT_EQ(first, second);

    // Pixel for pixel at the natural size; the six columns beyond it keep what was there.
    const QImage bitmap = picture.Bitmap()->convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(first.copy(0, 0, 755, 137), bitmap);
    for (int y = 0; y < 137; ++y)
        for (int x = 755; x < 761; ++x)
            ASSERT_EQ(first.pixel(x, y), qRgb(0xE3, 0xE3, 0xE3)) << x << "," << y;
}

// Streams that decode with warnings only, and djpeg's reading of them.
struct SilentCase {
    const char* name;
    // A function rather than the bytes, because the table below is initialised before main; the
    // picture file is then read only when a test asks for it.
    std::function<QByteArray()> stream;
};

const SilentCase kSilentCases[] = {
    {"committed", [] { return Stream(); }},
    {"cut after 2000 bytes of scan data", [] { return CutAfterScanHeader(2000); }},
    {"cut right after the scan header", [] { return CutAfterScanHeader(0); }},
    {"garbage in the scan data", [] { return Patched(Layout().entropyOffset + 5000, QByteArray(300, '\x5A')); }},
    {"a marker in the scan data", [] { return Patched(Layout().entropyOffset + 9000, "\xFF\xD5"); }},
};

TEST(TJPEGImage, PixelsEqualDjpegWithFloatDctAndWarningsAreIgnored)
{
    for (const SilentCase& c : kSilentCases) {
        SCOPED_TRACE(c.name);
        const QByteArray stream = c.stream();
        TJPEGImage picture(24);
        picture.LoadFromBytes(stream);
        EXPECT_NO_THROW(Paint(picture, Canvas()));
        ASSERT_NE(picture.Bitmap(), nullptr);
        // The reference decodes the same damaged bytes, so what fills the missing or garbled areas
        // is compared too.
        const QImage reference = Djpeg(stream, {"-dct", "float"});
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(*picture.Bitmap(), reference);
    }
}

TEST(TJPEGImage, DisplaysOfEightOrFewerBitsGetAtMost236Colours)
{
    struct Case {
        int depth;
        bool palette;
    };
    // 8 is the last depth with a palette and 15 the first tested without one.
    const Case cases[] = {{1, true}, {4, true}, {8, true}, {15, false}, {16, false}, {24, false}, {32, false}};
    const QImage reference = Djpeg(Stream(), {"-dct", "float", "-colors", "236"});
    ASSERT_FALSE(reference.isNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        TJPEGImage picture(c.depth);
        picture.LoadFromBytes(Stream());
        Paint(picture, Canvas());
        const QImage& bitmap = *picture.Bitmap();
        EXPECT_EQ(bitmap.format(), c.palette ? QImage::Format_Indexed8 : QImage::Format_RGB888);
        if (c.palette) {
            EXPECT_LE(bitmap.colorCount(), 236);
            // More than 16 colours even at depths 1 and 4: the palette is not cut down to the 2 or
            // 16 colours such a display has.
            EXPECT_GT(bitmap.colorCount(), 16);
            // Compared as RGB, so the order of the palette entries doesn't matter.
            EXPECT_EQ(bitmap.convertToFormat(QImage::Format_RGB888), reference);
        }
    }
}

struct FailingCase {
    const char* name;
    std::function<QByteArray()> stream;
    // The libjpeg message code from jerror.h that EJPEG::Code() has to return.
    int code;
};

TEST(TJPEGImage, DamagedHeaderFailsTheLoadWithTheCodecsCode)
{
    // A frame payload holds the precision at 0, the height at 1 and the width at 3; a scan payload
    // holds the component count at 0 and the first component's id at 1. Bytes containing NUL are
    // given with a length, since a QByteArray made from a plain literal would end at the NUL.
    const FailingCase cases[] = {
        {"empty", [] { return QByteArray(); }, JERR_INPUT_EMPTY},
        {"not a JPEG", [] { return QByteArray("GIF89a\x01\x00\x01\x00", 10); }, JERR_NO_SOI},
        {"ends before the frame", [] { return Stream().left(FindSegment(Layout(), 0xC0)->offset); }, JERR_NO_IMAGE},
        {"no columns", [] { return Patched(PayloadOffset(0xC0) + 3, QByteArray(2, '\0')); }, JERR_EMPTY_IMAGE},
        {"12-bit samples", [] { return Patched(PayloadOffset(0xC0), "\x0C"); }, JERR_BAD_PRECISION},
        {"scan of an unknown component", [] { return Patched(PayloadOffset(0xDA) + 1, "\x07"); }, JERR_BAD_COMPONENT_ID},
    };
    for (const FailingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage picture(24);
        try {
            picture.LoadFromBytes(c.stream());
            // Reached only if the load didn't throw; an exception of another type passes the catch
            // and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const EJPEG& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(c.code));
        }
        EXPECT_EQ(picture.Bitmap(), nullptr);
    }
}

TEST(TJPEGImage, FatalDecodingErrorLeavesTheFirstDrawAndIsNeverRetried)
{
    // All three load, because the damage only matters once decoding starts. Scan payload byte 2
    // selects the first component's Huffman tables, DC in the high half and AC in the low, so 0x22
    // asks for table 2 of both. Frame payload byte 8 is the first component's quantisation table:
    // 6 fixed bytes, then its id and sampling factors.
    const FailingCase cases[] = {
        {"scan uses an undefined Huffman table", [] { return Patched(PayloadOffset(0xDA) + 2, "\x22"); },
         JERR_NO_HUFF_TABLE},
        {"frame uses an undefined quantisation table", [] { return Patched(PayloadOffset(0xC0) + 8, "\x03"); },
         JERR_NO_QUANT_TABLE},
        {"second frame after the scan", WithSecondFrame, JERR_SOF_DUPLICATE},
    };
    for (const FailingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage picture(24);
        picture.LoadFromBytes(c.stream());
        EXPECT_EQ(picture.Width(), 755);
        EXPECT_EQ(picture.Bitmap(), nullptr);
        QImage canvas = Canvas();
        QPainter painter(&canvas);
        try {
            picture.Draw(painter, QRect(0, 0, 755, 137));
            ADD_FAILURE() << "decoded";
        } catch (const EJPEG& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(c.code));
        }
        ASSERT_NE(picture.Bitmap(), nullptr) << "the bitmap stays attached";
        const qint64 key = picture.Bitmap()->cacheKey();
        // The same painter goes on being used after the exception; the second Draw must not throw,
        // and the unchanged key shows that it left the bitmap as it was.
        EXPECT_NO_THROW(picture.Draw(painter, QRect(0, 0, 755, 137)));
        EXPECT_EQ(picture.Bitmap()->cacheKey(), key);
    }
}

} // namespace
