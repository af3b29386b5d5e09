#include "paths.h"

QString WithTrailingSep(const QString& path)
{
    if (path.endsWith(kPathSep))
        return path;
    return path + kPathSep;
}
