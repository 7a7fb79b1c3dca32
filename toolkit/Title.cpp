/*
 * Reduces a path to a title; "/opt/.calc" yields an empty one.
 */
#include "toolkit/Title.h"

QString TitleFromPath(const QString& path)
{
    // Without a slash, -1 + 1 keeps everything.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}
