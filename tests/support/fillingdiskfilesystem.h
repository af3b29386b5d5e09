#pragma once

#include "fs/defaultfilesystem.h"
#include "fs/fileerrors.h"

#include <QString>

#include <algorithm>
#include <cerrno>

// The system's reason for a full disk, as a write that meets one gives it.
inline QString DiskFullReason()
{
    return ErrnoFault(QString(), ENOSPC).Reason;
}

// The real file system on a disk that fills up: DiskLeft bytes still fit, then every write
// fails with ENOSPC; -1 lets everything through. Tests run as root on a roomy disk, so a full
// one has to be made up.
class TFillingDiskFileSystem : public TDefaultFileSystem
{
public:
    qint64 DiskLeft = -1;

protected:
    TWriteResult WriteChunk(TWriteFile& file, const char* data, qint64 len) override
    {
        if (DiskLeft < 0)
            return TDefaultFileSystem::WriteChunk(file, data, len);
        if (DiskLeft == 0)
            return {0, ErrnoFault(QString(), ENOSPC)};
        const TWriteResult wrote =
            TDefaultFileSystem::WriteChunk(file, data, std::min(len, DiskLeft));
        DiskLeft -= wrote.Written;
        return wrote;
    }
};
