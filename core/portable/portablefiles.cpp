#include "portablefiles.h"

#include "fileerrors.h"

#ifdef Q_OS_WIN
#include "windows/windowsfiles.h"
#endif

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
        // Bytes that are invalid in the file name encoding decode to replacement characters, which
        // encode to other bytes; the round trip catches that.
        if (QFile::encodeName(text) != bytes)
            return std::nullopt;
        return text;
    } else {
        return QString::fromStdWString(name.wstring());
    }
}

QString SystemReason(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

bool MeansNothingThere(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

qint64 ReadFully(QFile& file, char* buffer, qint64 len)
{
    qint64 done = 0;
    while (done < len) {
        const qint64 n = file.read(buffer + done, len - done);
        if (n < 0)
            return -1;
        // A single read may give less than asked, so only 0 means the end: with len 4096 and 1000
        // bytes left, the result is 1000.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

TPortableOpenFile::TPortableOpenFile(const QString& path) : m_file(path) {}

bool TPortableOpenFile::Open()
{
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    m_size = m_file.size();
    return true;
}

TWriteResult TPortableWriteFile::Write(const char* data, qint64 len)
{
    const qint64 n = File.write(data, len);
    if (n < 0)
        return {0, File.errorString()};
    return {n, QString()};
}
