#include "fs/posix/posixflush.h"

#include "fs/fileerrors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::optional<TFileFault> FlushFileContent(int fd, const QString& path)
{
    int done;
    do {
#if defined(F_FULLFSYNC)
        // fsync alone leaves the data in the drive's cache there.
        done = ::fcntl(fd, F_FULLFSYNC);
        if (done != 0 && errno != EINTR)
            done = ::fsync(fd);
#elif defined(__linux__)
        // The size and the data, not the times: what the file needs to be whole.
        done = ::fdatasync(fd);
#else
        done = ::fsync(fd);
#endif
    } while (done != 0 && errno == EINTR);
    if (done != 0)
        return ErrnoFault(path, errno);
    return std::nullopt;
}

std::optional<TFileFault> FlushFolderEntries(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (MeansNothingThere(KindOfErrno(errno)))
            return std::nullopt;
        return ErrnoFault(folder, errno);
    }
    int done;
    do {
        done = ::fsync(fd);
    } while (done != 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (done != 0)
        return ErrnoFault(folder, err);
    return std::nullopt;
}
