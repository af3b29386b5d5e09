/*
 * Joins and splits paths at kPathSep; an empty path becomes a lone separator, and a leading
 * separator makes the first folder empty.
 */
#include "paths.h"

#include <QDir>

QString WithTrailingSep(const QString& path)
{
    if (path.endsWith(kPathSep))
        return path;
    return path + kPathSep;
}

QStringView FirstFolder(QStringView relative)
{
    const qsizetype sep = relative.indexOf(kPathSep);
    return sep < 0 ? relative : relative.first(sep);
}

QString NativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
