#include "posixfiles.h"

#include "fileerrors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool IsAscii(QStringView text)
{
    // Four code units at a time.
    const char16_t* p = text.utf16();
    qsizetype n = text.size();
    for (; n >= 4; p += 4, n -= 4) {
        quint64 units;
        std::memcpy(&units, p, sizeof units);
        if (units & 0xFF80FF80FF80FF80ULL)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (*p >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString SystemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray Native(const QString& path)
{
    // Paths are nearly always ASCII, which encodes as it stands; every open of a scan or a
    // batch comes through here.
    return IsAscii(path) ? path.toLatin1() : QFile::encodeName(path);
}

int OpenRetrying(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

qint64 ReadSpan(int fd, char* buffer, qint64 len, qint64 offset, qint64 enough)
{
    qint64 done = 0;
    while (done < len) {
        // pread leaves the descriptor's own position alone, so each round must add done to the
        // offset.
        const ssize_t n = ::pread(fd, buffer + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read in earlier rounds are not reported.
            return -1;
        }
        if (n == 0)
            break;
        done += n;
        // For a 10000-byte file with 4096 bytes already in, ReadAllOrRaise passes len 5905 and
        // enough 5904: one read of 5904 ends here. Zero or less still allows one read.
        if (done >= enough)
            break;
    }
    return done;
}

// The source is left at -1, so only one destructor closes the descriptor.
TDescriptor::TDescriptor(TDescriptor&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}

TDescriptor::~TDescriptor()
{
    if (Fd >= 0)
        ::close(Fd);
}

TPosixOpenFile::TPosixOpenFile(TDescriptor file, QString path, qint64 knownSize)
    : m_file(std::move(file)), m_path(std::move(path)), m_size(knownSize)
{}

qint64 TPosixOpenFile::Size() const
{
    if (m_size >= 0)
        return m_size;
    struct stat st
    {};
    if (::fstat(m_file.Fd, &st) != 0)
        throw FileSizeError(m_path, SystemReason(errno));
    return st.st_size;
}

qint64 TPosixOpenFile::ReadAt(qint64 offset, char* buffer, qint64 len) const
{
    const qint64 got = ReadSpan(m_file.Fd, buffer, len, offset, len);
    if (got < 0)
        throw ReadFileError(m_path, SystemReason(errno));
    return got;
}

TPosixWriteFile::~TPosixWriteFile()
{
    // StageSave sets Fd to -1 when it closes the file itself, so this close serves saves that
    // failed earlier.
    if (Fd >= 0)
        ::close(Fd);
}

TWriteResult TPosixWriteFile::Write(const char* data, qint64 len)
{
    ssize_t n;
    do {
        n = ::write(Fd, data, size_t(len));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return {0, SystemReason(errno)};
    return {n, QString()};
}
