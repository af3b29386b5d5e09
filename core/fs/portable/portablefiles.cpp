#include "fs/portable/portablefiles.h"

#include "base/paths.h"
#include "fs/fileerrors.h"

#ifdef Q_OS_WIN
#include "fs/windows/windowsfiles.h"
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <type_traits>

namespace fs = std::filesystem;

fs::path FsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return WindowsFsPath(path);
#else
    // Bytes where the system names files in bytes.
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

std::optional<QString> DecodedName(const fs::path& name)
{
    if constexpr (std::is_same_v<fs::path::value_type, char>) {
        const QByteArray bytes = QByteArray::fromStdString(name.string());
        QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes)
            return std::nullopt;
        return text;
    } else {
        return QString::fromStdWString(name.wstring());
    }
}

qint64 ReadFully(QFile& file, char* buffer, qint64 len)
{
    qint64 done = 0;
    while (done < len) {
        const qint64 n = file.read(buffer + done, len - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

TWriteResult TPortableWriteFile::Write(const char* data, qint64 len)
{
    const qint64 n = File.write(data, len);
    if (n < 0)
        return {0, QtFault(QString(), File, TQtStep::ReadOrWrite)};
    return {n, std::nullopt};
}

std::optional<TFileFault> TPortableWriteFile::FlushContent()
{
#if defined(Q_OS_UNIX)
    const int fd = File.handle();
    int done;
    do {
#if defined(F_FULLFSYNC)
        // fsync alone leaves the data in the drive's cache there.
        done = ::fcntl(fd, F_FULLFSYNC);
        if (done != 0 && errno != EINTR)
            done = ::fsync(fd);
#elif defined(Q_OS_LINUX)
        // The size and the data, not the times: what the file needs to be whole.
        done = ::fdatasync(fd);
#else
        done = ::fsync(fd);
#endif
    } while (done != 0 && errno == EINTR);
    if (done != 0)
        return ErrnoFault(File.fileName(), errno);
#elif defined(Q_OS_WIN)
    File.flush();
    return FlushWrittenFile(File.fileName());
#endif
    return std::nullopt;
}

void TChangedFolders::Add(const QString& path)
{
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(kPathSep));
    const QString folder = sep <= 0 ? path.left(sep + 1) : path.left(sep);
    const std::lock_guard lock(m_mutex);
    if (!m_folders.contains(folder))
        m_folders.append(folder);
}

std::optional<TFileFault> TChangedFolders::FlushBelow(const QString& folder)
{
    const QString prefix = WithTrailingSep(folder);
    QStringList below;
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (WithTrailingSep(*it).startsWith(prefix)) {
                below.append(*it);
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }
#ifdef Q_OS_UNIX
    for (const QString& changed : below) {
        const int fd =
            ::open(QFile::encodeName(changed.isEmpty() ? QStringLiteral(".") : changed).constData(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            if (MeansNothingThere(KindOfErrno(errno)))
                continue;
            return ErrnoFault(changed, errno);
        }
        int done;
        do {
            done = ::fsync(fd);
        } while (done != 0 && errno == EINTR);
        const int err = errno;
        ::close(fd);
        if (done != 0)
            return ErrnoFault(changed, err);
    }
#endif
    return std::nullopt;
}
