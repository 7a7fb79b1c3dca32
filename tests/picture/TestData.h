#pragma once
// The committed picture files and the helpers that tests read them with; the threads of the process
// (base/ProcessThreads.h).

#include <QByteArray>
#include <QFile>
#include <QImage>

#include "base/ProcessThreads.h"

inline QByteArray ReadFileBytes(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QByteArray StatementJpeg()
{
    return ReadFileBytes(CYLMASS_STATEMENT_JPEG);
}

inline QByteArray Image1PictureData()
{
    return ReadFileBytes(CYLMASS_IMAGE1_PICTURE);
}
