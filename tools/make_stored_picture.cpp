// Writes a picture file in the stored form of a window description, for the build.
//
//   make_stored_picture <class name> <picture file> <stored form>

#include "toolkit/StoredPicture.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <class name> <picture file> <stored form>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const QByteArray stored = StoredPicture(QString::fromLocal8Bit(argv[1]), in.readAll());
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(stored) != stored.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
