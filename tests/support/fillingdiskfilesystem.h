#pragma once

#include "filesystem.h"

#include <algorithm>
#include <cerrno>

// The real file system on a disk that fills up: DiskLeft bytes still fit, then every write
// fails with ENOSPC; -1 lets everything through. Tests run as root on a roomy disk, so a full
// one has to be made up.
class TFillingDiskFileSystem : public TFileSystem
{
public:
    qint64 DiskLeft = -1;

protected:
    qint64 WriteChunk(int fd, const char* data, qint64 len) override
    {
        if (DiskLeft < 0)
            return TFileSystem::WriteChunk(fd, data, len);
        if (DiskLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        const qint64 n = TFileSystem::WriteChunk(fd, data, std::min(len, DiskLeft));
        if (n > 0)
            DiskLeft -= n;
        return n;
    }
};
