#include "base/paths.h"

#include <QDir>

#include <algorithm>

QString WithTrailingSep(const QString& path)
{
    if (path.endsWith(kPathSep))
        return path;
    return path + kPathSep;
}

QStringView FirstFolder(QStringView relative)
{
    // A camera's name is a few units long and every dump asks for it: a plain loop ends on
    // the separator sooner than a search made for long texts gets going.
    const QChar* const begin = relative.data();
    const QChar* const end = begin + relative.size();
    const QChar* const sep = std::find(begin, end, kPathSep);
    return relative.first(sep - begin);
}

QString NativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
