// The first byte picks the display (even: 24 bits, odd: 8 bits, the 236-colour path); the rest is the
// stream. A load may fail and the first Draw may fail, both with EJPEG only; a second Draw never
// decodes again and so never fails.

#include "toolkit/EJPEG.h"
#include "toolkit/TJPEGImage.h"

#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Larger pictures only make the runs slow; the program's own picture is 755 x 137.
constexpr long long kMaxPixels = 2'000'000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TJPEGImage picture(data[0] % 2 ? 8 : 24);
    try {
        picture.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    } catch (const EJPEG&) {
        return 0;
    }
    if (picture.Width() <= 0 || picture.Height() <= 0 ||
        static_cast<long long>(picture.Width()) * picture.Height() > kMaxPixels)
        return 0;

    QImage canvas(64, 64, QImage::Format_RGB32);
    QPainter painter(&canvas);
    const QRect rect(0, 0, picture.Width(), picture.Height());
    try {
        picture.Draw(painter, rect);
    } catch (const EJPEG&) {
    }
    if (!picture.Bitmap())
        std::abort();
    const qint64 key = picture.Bitmap()->cacheKey();
    picture.Draw(painter, rect);
    if (picture.Bitmap()->cacheKey() != key)
        std::abort();
    return 0;
}
