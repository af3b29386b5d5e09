#include "paths.h"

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
