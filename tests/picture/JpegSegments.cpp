/*
 * Walks a JPEG stream from marker to marker by the segment lengths, decoding nothing, and records
 * where each segment and the entropy-coded data lie. ParseJpeg stops at the first byte that does
 * not fit and returns what it has gathered so far, with complete still false. The lookups search
 * that list, and the offsets they give can be passed to Patched, which edits a copy.
 */
#include "JpegSegments.h"

namespace {

int Byte(const QByteArray& s, qsizetype i)
{
    // Where char is signed, 0xFF would come out as -1 and match no marker.
    return static_cast<unsigned char>(s.at(i));
}

bool Standalone(int marker)
{
    return marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

JpegLayout ParseJpeg(const QByteArray& s)
{
    JpegLayout layout;
    qsizetype i = 0;
    while (i + 1 < s.size()) {
        if (Byte(s, i) != 0xFF)
            return layout;
        qsizetype m = i + 1;
        // Extra 0xFF bytes may fill the space before a marker. The offset is that of the last one,
        // so the payload still begins at offset + 4.
        while (m < s.size() && Byte(s, m) == 0xFF)
            ++m;
        if (m >= s.size())
            return layout;
        JpegSegment segment;
        segment.marker = Byte(s, m);
        segment.offset = m - 1;
        i = m + 1;
        if (!Standalone(segment.marker)) {
            if (i + 2 > s.size())
                return layout;
            // The length counts its own two bytes: 16 means 14 bytes of payload, and less than 2
            // is impossible.
            const int length = Byte(s, i) << 8 | Byte(s, i + 1);
            if (length < 2 || i + length > s.size())
                return layout;
            segment.payload = s.mid(i + 2, length - 2);
            i += length;
        }
        layout.segments.push_back(segment);
        if (segment.marker == 0xD9) {
            layout.complete = i == s.size();
            return layout;
        }
        if (segment.marker == 0xDA) {
            // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a
            // restart marker.
            layout.entropyOffset = i;
            while (i + 1 < s.size()) {
                if (Byte(s, i) == 0xFF) {
                    const int next = Byte(s, i + 1);
                    if (next >= 0xD0 && next <= 0xD7) {
                        ++layout.restartMarkers;
                    } else if (next != 0x00) {
                        break;
                    }
                    // Together with the step below this passes both bytes of the pair.
                    ++i;
                }
                ++i;
            }
            layout.entropySize = i - layout.entropyOffset;
        }
    }
    return layout;
}

const JpegSegment* FindSegment(const JpegLayout& layout, int marker)
{
    for (const JpegSegment& segment : layout.segments)
        if (segment.marker == marker)
            return &segment;
    return nullptr;
}

qsizetype PayloadOffset(const JpegLayout& layout, int marker)
{
    // The marker must be present, as the pointer is used unchecked. The 4 covers 0xFF, the marker
    // byte and the two length bytes.
    return FindSegment(layout, marker)->offset + 4;
}

QByteArray Patched(const QByteArray& stream, qsizetype offset, const QByteArray& bytes)
{
    QByteArray s = stream;
    s.replace(offset, bytes.size(), bytes);
    return s;
}
