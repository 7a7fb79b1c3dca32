// Draws the problem statement picture and writes it twice: as the JPEG file, and as the picture data
// of Image1 in the window description (class name, stream length, stream).
//
//   make_statement_picture <picture.jpg> <Image1.picture>

#include "JpegWriter.h"
#include "StatementPicture.h"

#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <cstdio>

namespace {

bool WriteFile(const char* path, const QByteArray& bytes)
{
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
}

QByteArray PictureData(const QByteArray& jpeg)
{
    const QByteArray className = "TJPEGImage";
    QByteArray data;
    data.append(static_cast<char>(className.size()));
    data.append(className);
    char length[4];
    qToLittleEndian(static_cast<quint32>(jpeg.size()), length);
    data.append(length, 4);
    data.append(jpeg);
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <picture.jpg> <Image1.picture>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QByteArray jpeg = WriteStatementJpeg(DrawStatementPicture());
    return WriteFile(argv[1], jpeg) && WriteFile(argv[2], PictureData(jpeg)) ? 0 : 1;
}
