// Draws the problem statement picture and writes it as a JPEG file.
//
//   make_statement_picture <picture.jpg>

#include "JpegWriter.h"
#include "StatementPicture.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.jpg>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QByteArray jpeg = WriteStatementJpeg(DrawStatementPicture());
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(jpeg) == jpeg.size())
        return 0;
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
}
