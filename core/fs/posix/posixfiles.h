#pragma once

#include "fs/filesystem.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The pieces the POSIX back end builds its operations from.

// The path as the system takes it.
QByteArray Native(const QString& path);

// The same, made without a block of its own when the path is short and ASCII, as the paths
// that a scan opens, one or two per dump, nearly always are.
class TNativePath
{
public:
    explicit TNativePath(QStringView path);
    TNativePath(const TNativePath&) = delete;
    TNativePath& operator=(const TNativePath&) = delete;

    // Ends with a NUL, which the size leaves out.
    QByteArrayView View() const { return {m_data, m_size}; }

private:
    char m_inline[256];
    QByteArray m_other;
    const char* m_data = m_inline;
    qsizetype m_size = 0;
};

// open(2) with O_CLOEXEC, asked again when a signal cuts it short; openat(2) with a folder.
int OpenRetrying(const QByteArray& path, int flags, mode_t mode = 0);
int OpenAtRetrying(int folder, const char* path, int flags, mode_t mode = 0);

// Reads into buffer from offset until len bytes are in, the file ends, or the bytes read so
// far reach enough: a short read up to the size a regular file had when it was opened is its
// end, and asking again would cost a call that reads nothing. -1 with errno set on a failure.
qint64 ReadSpan(int fd, char* buffer, qint64 len, qint64 offset, qint64 enough);

// A descriptor closed when it goes away, on every path.
struct TDescriptor
{
    explicit TDescriptor(int fd) : Fd(fd) {}
    TDescriptor(TDescriptor&& other) noexcept;
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    TDescriptor& operator=(TDescriptor&&) = delete;
    ~TDescriptor();

    int Fd = -1;
};

// The temporary file of a save; its owner closes it, and checks that close.
class TPosixWriteFile : public TWriteFile
{
public:
    TPosixWriteFile() = default;
    TPosixWriteFile(const TPosixWriteFile&) = delete;
    TPosixWriteFile& operator=(const TPosixWriteFile&) = delete;
    ~TPosixWriteFile() override;

    TWriteResult Write(const char* data, qint64 len) override;

    int Fd = -1;
};
