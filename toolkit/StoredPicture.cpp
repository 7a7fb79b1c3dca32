/*
 * Parses a stored picture front to back, checking the size before each read, then has the
 * registered kind create the picture and load the bytes. The writer builds the same layout.
 */
#include "toolkit/StoredPicture.h"

#include "base/Errors.h"
#include "toolkit/GraphicKinds.h"

#include <QtEndian>

std::unique_ptr<TGraphic> ReadStoredPicture(const QByteArray& data)
{
    // Where the data ends early this is the reader's "Stream read error".
    const auto readError = [] { return Exception("Stream read error"); };
    if (data.isEmpty())
        throw readError();
    // Plain char may be signed: a length byte of 0xC8 must give 200, not -56.
    const int nameLength = static_cast<unsigned char>(data[0]);
    if (data.size() < 1 + nameLength + 4)
        throw readError();
    const QString className = QString::fromLatin1(data.mid(1, nameLength));
    const quint32 count = qFromLittleEndian<quint32>(data.constData() + 1 + nameLength);
    // For "TJPEGImage", 10 characters, the count lies at offset 11 and the bytes start at 15.
    const qsizetype start = 1 + nameLength + 4;
    // Compared in 64 bits, so a huge count cannot wrap; data beyond the count is ignored.
    if (static_cast<quint64>(data.size() - start) < count)
        throw readError();

    const TGraphicKind* kind = FindGraphicKind(className);
    if (!kind)
        throw Exception("Class " + className.toStdString() + " not found");
    std::unique_ptr<TGraphic> picture = kind->create();
    picture->LoadFromBytes(data.mid(start, count));
    return picture;
}

QByteArray StoredPicture(const QString& className, const QByteArray& bytes)
{
    // One length byte holds at most 255, so a longer name is cut.
    const QByteArray name = className.toLatin1().left(255);
    QByteArray data;
    data.append(static_cast<char>(name.size()));
    data.append(name);
    char count[4];
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), count);
    data.append(count, 4);
    data.append(bytes);
    return data;
}
