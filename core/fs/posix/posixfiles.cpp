/*
 * Carries the POSIX back end's paths and bytes across to system calls: a path is encoded first,
 * opened next, then read or written through the descriptor. Opens, reads and writes cut short by a
 * signal are repeated here, while other failures go back to the caller through errno or a fault.
 */
#include "fs/posix/posixfiles.h"

#include "base/textrules.h"
#include "fs/fileerrors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

QByteArray Native(const QString& path)
{
    // Paths are nearly always ASCII, which encodes as it stands; every open of a scan or a
    // batch comes through here.
    return IsAscii(path) ? path.toLatin1() : QFile::encodeName(path);
}

TNativePath::TNativePath(QStringView path)
{
    const qsizetype n = path.size();
    // Strictly less, to keep a place for the NUL: 255 units still fit, 256 go to Native.
    if (n < qsizetype(sizeof m_inline)) {
        // Copied and checked for ASCII in one pass.
        const char16_t* from = path.utf16();
        char16_t all = 0;
        for (qsizetype i = 0; i < n; ++i) {
            all |= from[i];
            m_inline[i] = char(from[i]);
        }
        // One unit outside ASCII leaves a high bit in all: 0x61 | 0xE9 is 0xE9, so the inline copy
        // is dropped and the path encoded anew.
        if (all < 0x80) {
            m_inline[n] = '\0';
            m_size = n;
            return;
        }
    }
    m_other = Native(path.toString());
    m_data = m_other.constData();
    m_size = m_other.size();
}

int OpenRetrying(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenAtRetrying(int folder, const char* path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(folder, path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

qint64 ReadSpan(int fd, char* buffer, qint64 len, qint64 offset, qint64 enough)
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already read are not reported when a later pread fails.
            return -1;
        }
        if (n == 0)
            break;
        done += n;
        // With enough at 1, the first read that brings anything ends the loop.
        if (done >= enough)
            break;
    }
    return done;
}

// The source is left with -1, or both destructors would close the same number.
TDescriptor::TDescriptor(TDescriptor&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}

TDescriptor::~TDescriptor()
{
    if (Fd >= 0)
        ::close(Fd);
}

TPosixWriteFile::~TPosixWriteFile()
{
    if (Fd >= 0)
        ::close(Fd);
}

// May write less than len; StageSave loops over the rest and puts the path into the fault.
TWriteResult TPosixWriteFile::Write(const char* data, qint64 len)
{
    ssize_t n;
    do {
        n = ::write(Fd, data, size_t(len));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return {0, ErrnoFault(QString(), errno)};
    return {n, std::nullopt};
}
