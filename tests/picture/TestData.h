#pragma once
// The committed picture files and the helpers that tests read them with; the threads of the process.

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <dirent.h>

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

// The threads of this process.
inline int ThreadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}
