/*
 * Lets a size equal to limit pass and raises only above it.
 */
#include "fs/readtoend.h"

#include "fs/fileerrors.h"

void CheckReadLimit(QStringView path, qint64 size, qint64 limit)
{
    if (limit >= 0 && size > limit)
        throw TooLargeFileError(TooLargeFault(path, limit));
}
