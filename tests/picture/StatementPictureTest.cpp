// The committed problem statement picture: the form of its JPEG stream, its carrier in the window
// description, and the layout of its text measured from the decoded pixels.

#include "JpegSegments.h"
#include "TestData.h"

#include "toolkit/TJPEGImage.h"

#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <jpeglib.h>

namespace {

int U8(const QByteArray& b, int i)
{
    // The cast keeps bytes from 0x80 up positive where char is signed.
    return static_cast<unsigned char>(b.at(i));
}

// Big-endian, as JPEG stores its numbers: 0x02 0xF3 gives 2 * 256 + 243 = 755.
int U16(const QByteArray& b, int i)
{
    return U8(b, i) << 8 | U8(b, i + 1);
}

// The JPEG standard's example tables (Annex K), in natural order.
constexpr int kLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Natural index of the k-th coefficient in zig-zag order.
constexpr int kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// Code counts per length (BITS) of the Annex K Huffman tables.
constexpr int kBits[4][16] = {
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},      // DC luminance
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},   // AC luminance
    {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},      // DC chrominance
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};  // AC chrominance

// Parsed at the first call and kept for the whole run, so the segment pointers that the tests take
// from it stay valid.
const JpegLayout& Layout()
{
    static const JpegLayout layout = ParseJpeg(StatementJpeg());
    return layout;
}

TEST(StatementJpeg, SegmentsInOrderAndNothingElse)
{
    const JpegLayout& layout = Layout();
    ASSERT_TRUE(layout.complete);
    std::vector<int> markers;
    for (const JpegSegment& s : layout.segments)
        markers.push_back(s.marker);
    // Two quantisation tables, then the frame header, four Huffman tables and the scan header. The
    // vector comparison fails on a missing, extra or moved segment alike.
    const std::vector<int> expected {0xD8, 0xE0, 0xE1, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
    EXPECT_EQ(markers, expected); // no COM, no DRI, one baseline scan
    EXPECT_EQ(layout.restartMarkers, 0);
    EXPECT_GT(layout.entropySize, 10000);
    // The last 2 bytes are the EOI marker, so nothing lies between the scan data and the end.
    EXPECT_EQ(layout.entropyOffset + layout.entropySize + 2, StatementJpeg().size());
}

TEST(StatementJpeg, JfifAndEmptyExif)
{
    const QByteArray jfif = FindSegment(Layout(), 0xE0)->payload;
    EXPECT_EQ(jfif.size() + 2, 16);
    // Version 1.01, density in dots per inch, 0x60 = 96 both ways, and a thumbnail of 0 by 0. The
    // explicit length is needed because the text contains zero bytes.
    EXPECT_EQ(jfif, QByteArray("JFIF\0\x01\x01\x01\x00\x60\x00\x60\x00\x00", 14));
    const QByteArray exif = FindSegment(Layout(), 0xE1)->payload;
    EXPECT_EQ(exif.size() + 2, 22);
    // After the six-byte identifier comes a little-endian TIFF header whose directory starts at
    // offset 8. The directory has no entries and no successor: 6 + 8 + 2 + 4 = 20 bytes.
    EXPECT_EQ(exif, QByteArray("Exif\0\0II\x2A\0\x08\0\0\0\0\0\0\0\0\0", 20));
}

TEST(StatementJpeg, QuantisationTablesAreAnnexKAtQuality75)
{
    struct Case {
        int segment;
        int id;
        const int* base;
    };
    const Case cases[] = {{0, 0, kLuminance}, {1, 1, kChrominance}};
    std::vector<const JpegSegment*> dqt;
    for (const JpegSegment& s : Layout().segments)
        if (s.marker == 0xDB)
            dqt.push_back(&s);
    ASSERT_EQ(dqt.size(), 2u);
    for (const Case& c : cases) {
        const QByteArray& p = dqt[c.segment]->payload;
        // One byte for precision and table number, then 64 entries of one byte. Entries of 16 bits
        // would make the payload longer.
        ASSERT_EQ(p.size(), 65);
        EXPECT_EQ(U8(p, 0), c.id) << "8-bit entries, table " << c.id;
        // Quality 75 scales the base table by 200 - 2 * 75 = 50 percent, rounded to nearest. The
        // stream keeps its entries in zig-zag order and the base tables are in natural order,
        // hence the index: entry 2 is natural index 8, where luminance has 12, and (12 * 50 + 50)
        // / 100 = 6.
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(U8(p, 1 + k), (c.base[kZigZag[k]] * 50 + 50) / 100) << "table " << c.id << " entry " << k;
    }
}

TEST(StatementJpeg, FrameIsBaseline420)
{
    const QByteArray sof = FindSegment(Layout(), 0xC0)->payload;
    // Six bytes of precision, height, width and component count, then three bytes for each of the
    // 3 components.
    ASSERT_EQ(sof.size(), 15);
    EXPECT_EQ(U8(sof, 0), 8);
    EXPECT_EQ(U16(sof, 1), 137);
    EXPECT_EQ(U16(sof, 3), 755);
    EXPECT_EQ(U8(sof, 5), 3);
    // Each row is component id, sampling factors and quantisation table. 0x22 against 0x11 gives
    // luminance twice the chrominance resolution in both directions, which is 4:2:0.
    const int components[3][3] = {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
    for (int c = 0; c < 3; ++c)
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(U8(sof, 6 + 3 * c + f), components[c][f]) << "component " << c << " field " << f;
}

TEST(StatementJpeg, HuffmanTablesAreAnnexK)
{
    // The symbol lists as the codec's compressor defines the standard tables.
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    // The error manager has to be in place before the compressor is created, since creation
    // already reports its errors through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // jpeg_set_defaults chooses its settings from the input colour space, so this must be set
    // first. The call also installs the standard Huffman tables.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // The tables belong to cinfo, so it may be destroyed only after the comparisons below.
    const JHUFF_TBL* standard[4] = {cinfo.dc_huff_tbl_ptrs[0], cinfo.ac_huff_tbl_ptrs[0],
                                    cinfo.dc_huff_tbl_ptrs[1], cinfo.ac_huff_tbl_ptrs[1]};
    // The high half of the byte is the class, 0 for DC and 1 for AC, and the low half is the table
    // number. The four arrays share this order, which is also the order expected in the stream.
    const int classAndId[4] = {0x00, 0x10, 0x01, 0x11};
    const int symbols[4] = {12, 162, 12, 162};

    int t = 0;
    for (const JpegSegment& s : Layout().segments) {
        if (s.marker != 0xC4)
            continue;
        ASSERT_LT(t, 4);
        const QByteArray& p = s.payload;
        // One byte of class and number, 16 code counts, then the symbols: 29 bytes for a DC table
        // and 179 for an AC table.
        ASSERT_EQ(p.size(), 17 + symbols[t]) << "one table per segment";
        EXPECT_EQ(U8(p, 0), classAndId[t]);
        int count = 0;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(U8(p, 1 + i), kBits[t][i]) << "table " << t << " length " << i + 1;
            count += U8(p, 1 + i);
        }
        EXPECT_EQ(count, symbols[t]);
        for (int i = 0; i < symbols[t]; ++i)
            EXPECT_EQ(U8(p, 17 + i), standard[t]->huffval[i]) << "table " << t << " symbol " << i;
        ++t;
    }
    // The assertion in the loop stops a fifth table; this one catches a missing table.
    EXPECT_EQ(t, 4);
    jpeg_destroy_compress(&cinfo);
}

TEST(StatementJpeg, OneInterleavedSequentialScan)
{
    const QByteArray sos = FindSegment(Layout(), 0xDA)->payload;
    // Three components in one scan: the first uses Huffman tables 0, the other two tables 1.
    // Coefficients 0 to 0x3F (63) with no successive approximation make it sequential.
    EXPECT_EQ(sos, QByteArray("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
}

TEST(StatementJpeg, Image1CarriesTheStreamAfterClassNameAndLength)
{
    const QByteArray jpeg = StatementJpeg();
    const QByteArray data = Image1PictureData();
    ASSERT_EQ(data.size(), 1 + 10 + 4 + jpeg.size());
    // The class name is a length byte, 10, and its ten characters. The byte count follows at
    // offset 11 and the stream at 15.
    EXPECT_EQ(data.left(11), QByteArray("\x0ATJPEGImage"));
    EXPECT_EQ(qFromLittleEndian<quint32>(data.constData() + 11), static_cast<quint32>(jpeg.size()));
    EXPECT_EQ(data.mid(15), jpeg);
}

// Measured layout. Ink is a pixel darker than this grey: anti-aliased edges are, the faint ringing
// that compression leaves around the text is not.
constexpr int kInk = 200;

// The picture is decoded once for the whole suite, and the tests only read the shared image. Rows
// and columns count from 0 at the top left, and the ranges passed to the helpers include both
// ends.
class StatementLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TJPEGImage picture(24);
        picture.LoadFromBytes(StatementJpeg());
        QImage canvas(picture.Width(), picture.Height(), QImage::Format_RGB888);
        QPainter painter(&canvas);
        // Bitmap() has nothing to give until a Draw has decoded the stream; the canvas serves only
        // to trigger that.
        picture.Draw(painter, canvas.rect());
        // A QImage of its own, because the picture ends with this function.
        image_ = new QImage(*picture.Bitmap());
    }
    static void TearDownTestSuite()
    {
        delete image_;
        image_ = nullptr;
    }

    static bool Ink(int x, int y) { return qGray(image_->pixel(x, y)) < kInk; }
    // A negative x1 stands for the last column, so RowInk(y) counts the whole row.
    static int RowInk(int y, int x0 = 0, int x1 = -1)
    {
        int n = 0;
        for (int x = x0; x <= (x1 < 0 ? image_->width() - 1 : x1); ++x)
            n += Ink(x, y);
        return n;
    }
    // First and last ink rows within the columns and rows given; -1 when there is none.
    static std::pair<int, int> InkRows(int x0, int x1, int y0, int y1)
    {
        int first = -1, last = -1;
        for (int y = y0; y <= y1; ++y)
            if (RowInk(y, x0, x1) > 0) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }

    static QImage* image_;
};

QImage* StatementLayout::image_ = nullptr;

struct LineFigures {
    int baseline;
    bool justified;
};
// The spacing is uneven (27, 29, 26 and 25 rows), so each baseline is listed instead of being
// computed. The order from top to bottom matters to the test of the line ends.
constexpr LineFigures kLines[] = {{18, true}, {45, true}, {74, true}, {100, true}, {125, false}};

TEST_F(StatementLayout, SizeAndBlankBottomRows)
{
    ASSERT_EQ(image_->size(), QSize(755, 137));
    // The first line's capitals reach 14 rows above its baseline, 18 - 14 = 4, and the last line's
    // descenders 5 rows below theirs, 125 + 5 = 130.
    EXPECT_EQ(InkRows(0, 754, 0, 136), std::make_pair(4, 130));
    // Rows 131 to 136 are background, white but for compression ringing.
    for (int y = 131; y < 137; ++y)
        for (int x = 0; x < 755; ++x)
            ASSERT_GE(qGray(image_->pixel(x, y)), 230) << x << "," << y;
}

TEST_F(StatementLayout, BaselinesXHeightAndDescenders)
{
    for (const LineFigures& line : kLines) {
        const int b = line.baseline;
        SCOPED_TRACE(b);
        // The rows between the x-height and the baseline are full of ink; ascenders, capitals and
        // descenders add little: the heavy rows are the x-height's.
        int heaviest = 0;
        for (int y = b - 14; y <= b + 5; ++y)
            heaviest = std::max(heaviest, RowInk(y));
        int xRow = -1, baselineRow = -1;
        // A row is heavy from two fifths of the heaviest row's ink on: if that has 200 pixels, 80
        // are enough. The first heavy row is taken as the top of the x-height and the last as the
        // baseline.
        for (int y = b - 14; y <= b + 5; ++y)
            if (RowInk(y) * 5 >= heaviest * 2) {
                if (xRow < 0)
                    xRow = y;
                baselineRow = y;
            }
        EXPECT_EQ(baselineRow, b);
        // Both ends count, so the top row is b - 10: row 8 for the baseline at 18.
        EXPECT_EQ(b - xRow + 1, 11) << "x-height";
        // The window runs two rows past the expected end, so that a deeper descender would show up
        // as a later last row.
        EXPECT_EQ(InkRows(0, 754, b + 1, b + 7).second, b + 5) << "descenders";
        EXPECT_EQ(RowInk(b + 6), 0);
    }
}

TEST_F(StatementLayout, CapitalsAreFifteenRows)
{
    // "В" opening line 1 and "О" opening line 3.
    EXPECT_EQ(InkRows(0, 18, 0, 18), std::make_pair(4, 18));
    // The window opens five rows above the expected top, so a taller letter would be noticed: 60
    // to 74 is 15 rows.
    EXPECT_EQ(InkRows(0, 20, 55, 74), std::make_pair(60, 74));
}

TEST_F(StatementLayout, LinesStartAtTheLeftEdgeAndJustifiedOnesEndAtTheRight)
{
    int previousEnd = 0;
    for (const LineFigures& line : kLines) {
        SCOPED_TRACE(line.baseline);
        int first = -1, last = -1;
        // Columns are scanned from the left, and one ink pixel settles a column. The first hit is
        // therefore the line's left end and the latest its right end.
        for (int x = 0; x < 755; ++x)
            for (int y = line.baseline - 14; y <= line.baseline + 5; ++y)
                if (Ink(x, y)) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        EXPECT_TRUE(first == 4 || first == 5) << first;
        if (line.justified) {
            EXPECT_TRUE(last == 748 || last == 749) << last;
        } else {
            // Relies on a full line coming before the short one: with a previous end of 748 the
            // last line must stop before column 374.
            EXPECT_LT(last, previousEnd / 2) << "the short last line";
        }
        previousEnd = last;
    }
}

TEST_F(StatementLayout, RadicalsOverTheTwoAndTheN)
{
    // Line 2: each bar is a run of ink on row 27, seven rows above the 12-row symbols beneath it
    // (rows 34 to 45); each sign's foot ends three rows below the baseline.
    constexpr int kBaseline = 45, kBarRow = 27;
    std::vector<std::pair<int, int>> bars;
    for (int x = 0; x < 755; ++x) {
        if (!Ink(x, kBarRow))
            continue;
        int end = x;
        while (end + 1 < 755 && Ink(end + 1, kBarRow))
            ++end;
        bars.push_back({x, end});
        // Continues behind this run, so that each bar is recorded once.
        x = end;
    }
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(InkRows(0, 754, kBarRow - 3, kBarRow - 1).first, -1) << "nothing just above the bars";
    for (const auto& [start, end] : bars) {
        SCOPED_TRACE(start);
        EXPECT_GE(end - start + 1, 10);
        // The search covers rows 28 to 50. A first row of 34 therefore also proves a gap under the
        // bar, and a last row of 45 that nothing hangs below the baseline there.
        EXPECT_EQ(InkRows(start + 2, end, kBarRow + 1, kBaseline + 5), std::make_pair(34, kBaseline))
            << "the symbol under the bar";
        // The foot is sought in the six columns left of the bar, in rows 46 to 51, and has to end
        // at row 48.
        EXPECT_EQ(InkRows(start - 6, start - 1, kBaseline + 1, kBaseline + 6).second, kBaseline + 3) << "foot";
    }
}

} // namespace
