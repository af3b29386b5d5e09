/*
 * Converts paths and listed names between Qt's strings and the standard library's paths, moves
 * bytes through QFile, and flushes what was written. A save's content is flushed through its open
 * file, while the folders it changed are gathered under a mutex and flushed later in one pass,
 * each folder once however many of its files changed.
 */
#include "fs/portable/portablefiles.h"

#include "base/paths.h"
#include "fs/fileerrors.h"

#ifdef Q_OS_WIN
#include "fs/windows/windowsfiles.h"
#else
#include "fs/posix/posixflush.h"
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
        // Bytes that are no valid text come back different: in UTF-8 a lone FF decodes to U+FFFD,
        // which encodes as EF BF BD.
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
        // The file ended early: with len 100 and 60 bytes there, the result is 60, not a failure.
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
#ifdef Q_OS_WIN
    // The call below gets only the file's name, so bytes still in Qt's buffer must reach the
    // system first.
    File.flush();
    return FlushWrittenFile(File.fileName());
#else
    return FlushFileContent(File.handle(), File.fileName());
#endif
}

void TChangedFolders::Add(const QString& path)
{
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(kPathSep));
    // "/x/a" gives "/x", "/a" keeps its root "/", and a bare "a" gives an empty folder.
    const QString folder = sep <= 0 ? path.left(sep + 1) : path.left(sep);
    const std::lock_guard lock(m_mutex);
    if (!m_folders.contains(folder))
        m_folders.append(folder);
}

std::optional<TFileFault> TChangedFolders::FlushBelow(const QString& folder)
{
    // With a separator ending both sides, "/x/a" matches itself and "/x/a/b" but not "/x/ab".
    const QString prefix = WithTrailingSep(folder);
    QStringList below;
    {
        // Held only while the folders are taken out, so that other threads can add theirs during
        // the slow flushes.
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
#ifndef Q_OS_WIN
    for (const QString& changed : below) {
        if (std::optional<TFileFault> fault = FlushFolderEntries(changed))
            return fault;
    }
#endif
    return std::nullopt;
}
