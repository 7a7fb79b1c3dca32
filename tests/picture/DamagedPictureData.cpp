// Writes a copy of Image1's picture data whose JPEG frame header is damaged (12-bit samples, which
// the codec refuses while reading the header), for the test of a failed start-up.
//
//   damaged_picture_data <Image1.picture> <damaged copy>

#include "JpegSegments.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QByteArray data = in.readAll();
    constexpr qsizetype kStreamStart = 1 + 10 + 4; // length byte, "TJPEGImage", byte count
    const JpegLayout layout = ParseJpeg(data.mid(kStreamStart));
    const JpegSegment* frame = FindSegment(layout, 0xC0);
    if (!frame) {
        std::fprintf(stderr, "no frame header in %s\n", argv[1]);
        return 1;
    }
    data[kStreamStart + frame->offset + 4] = 12;
    QFile out(QString::fromLocal8Bit(argv[2]));
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(data) == data.size() ? 0 : 1;
}
