#pragma once
// Decodes a stream with Debian's djpeg (libjpeg-turbo-progs), the codec's own command-line tool,
// as an independent check of the decoder's settings.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <cstring>

// The PPM that djpeg writes, as an RGB888 image; a null image when djpeg failed.
inline QImage Djpeg(const QByteArray& stream, const QStringList& options)
{
    QProcess djpeg;
    djpeg.start(QString::fromLocal8Bit(CYLMASS_DJPEG), options + QStringList {"-ppm"});
    djpeg.write(stream);
    djpeg.closeWriteChannel();
    if (!djpeg.waitForFinished(30000))
        return {};
    const QByteArray ppm = djpeg.readAllStandardOutput();
    // "P6\n<width> <height>\n255\n" then the samples.
    const QList<QByteArray> header = ppm.left(64).split('\n');
    if (header.size() < 4 || header[0] != "P6" || header[2] != "255")
        return {};
    const QList<QByteArray> size = header[1].split(' ');
    const int width = size.value(0).toInt(), height = size.value(1).toInt();
    const qsizetype start = header[0].size() + header[1].size() + header[2].size() + 3;
    if (ppm.size() != start + qsizetype(width) * height * 3)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), ppm.constData() + start + qsizetype(y) * width * 3, size_t(width) * 3);
    return image;
}
