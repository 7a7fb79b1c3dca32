#pragma once
// Splits a JPEG stream into its marker segments, independently of the codec, so that tests can
// check the stream's form and build damaged copies of it.

#include <QByteArray>

#include <vector>

struct JpegSegment {
    int marker = 0;       // the byte after 0xFF: 0xD8 SOI, 0xE0 APP0, 0xDB DQT, ...
    qsizetype offset = 0; // of the 0xFF
    QByteArray payload;   // after the length field; empty for SOI and EOI
};

struct JpegLayout {
    std::vector<JpegSegment> segments; // in stream order, SOI to EOI
    qsizetype entropyOffset = -1;      // the entropy-coded data after the one scan header
    qsizetype entropySize = 0;
    int restartMarkers = 0;
    bool complete = false;             // ended with EOI at the stream's last byte
};

JpegLayout ParseJpeg(const QByteArray& stream);
// The first segment with this marker, or nullptr.
const JpegSegment* FindSegment(const JpegLayout& layout, int marker);
// Where the payload of the first segment with this marker begins in the stream.
qsizetype PayloadOffset(const JpegLayout& layout, int marker);
// A copy of the stream with `bytes` written over it from `offset` on.
QByteArray Patched(const QByteArray& stream, qsizetype offset, const QByteArray& bytes);
