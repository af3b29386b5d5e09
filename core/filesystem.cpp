#include "filesystem.h"

#include "errors.h"

#include <QFile>

#include <new>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString SystemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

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

QByteArray Native(const QString& path)
{
    // Paths are nearly always ASCII, which encodes as it stands; every open of a scan or a
    // batch comes through here.
    return IsAscii(path) ? path.toLatin1() : QFile::encodeName(path);
}

// Where an entry's upper-cased name lies in the key text that all of a listing's keys share.
struct TSortKey
{
    qsizetype Offset;
    qsizetype Length;
    qsizetype Index;
};

QChar UpperUnit(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'a' && u <= u'z' ? QChar(char16_t(u - 32)) : c;
    return c.isSurrogate() ? c : c.toUpper();
}

QString UpperByCodeUnit(const QString& name)
{
    QString upper = name;
    for (QChar& c : upper)
        c = UpperUnit(c);
    return upper;
}

bool IsAscii(const char* text, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

int OpenRetrying(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The process's id, asked once; the tool never forks.
pid_t OwnPid()
{
    static const pid_t pid = ::getpid();
    return pid;
}

// A hidden name beside the target: ".<name>.<pid>-<count>.tmp". The process's id and a count
// keep saves of this process apart; a leftover of another process (in another process-id
// namespace the id repeats) can still hold the name, so the caller creates it exclusively
// and asks again.
QByteArray TempNameBeside(const QByteArray& target)
{
    static const QByteArray pid = QByteArray::number(OwnPid());
    static std::atomic<unsigned> counter{0};
    char count[16];
    const char* countEnd = std::to_chars(count, count + sizeof count, counter++).ptr;
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temp;
    temp.reserve(target.size() + pid.size() + 24);
    temp.append(target.constData(), slash + 1);
    temp.append('.');
    temp.append(target.constData() + slash + 1, target.size() - slash - 1);
    temp.append('.');
    temp.append(pid);
    temp.append('-');
    temp.append(count, countEnd - count);
    temp.append(".tmp");
    return temp;
}

// The process's file-creation mask, read once without changing it: nothing in the tool sets
// it.
mode_t CreationMask()
{
    static const mode_t mask = [] {
        char status[4096];
        const int fd = OpenRetrying("/proc/self/status", O_RDONLY);
        if (fd >= 0) {
            const ssize_t n = ::read(fd, status, sizeof status - 1);
            ::close(fd);
            if (n > 0) {
                status[n] = '\0';
                if (const char* line = std::strstr(status, "\nUmask:"))
                    return mode_t(std::strtoul(line + 7, nullptr, 8));
            }
        }
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

bool MeansNothingThere(int err)
{
    return err == ENOENT || err == ENOTDIR;
}

// Opens path for reading; -1 when no file of that name can be opened and none is there (a
// folder, something else that is no file, or nothing at all), TFileOpenError when a file is
// there but refuses to open, or when the system cannot tell (too many open files, a path too
// long): taking that for "no file" would make a dump count as gone. Non-blocking, so that a
// FIFO of that name cannot hang a scan.
int OpenExistingFile(const QString& path)
{
    const QByteArray native = Native(path);
    const int fd = OpenRetrying(native, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (MeansNothingThere(err))
            return -1;
        struct stat st
        {};
        if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return -1;
        throw TFileOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemReason(err)));
    }
    return fd;
}

TFolderError FolderError(const QString& folder, int err)
{
    return TFolderError(
        QStringLiteral("Cannot list folder \"%1\": %2").arg(folder, SystemReason(err)));
}

// ".<name>.prj.<pid>-<count>.tmp" as TempNameBeside makes it for a project file; the process
// id, or 0 when name is no such leftover.
qint64 SaveLeftoverPid(QStringView name)
{
    if (!name.startsWith(u'.') || !name.endsWith(QStringView(u".tmp")))
        return 0;
    const QStringView middle = name.sliced(1, name.size() - 5);
    const qsizetype dash = middle.lastIndexOf(u'-');
    const qsizetype dot = middle.lastIndexOf(u'.');
    if (dash < 0 || dot < 0 || dot > dash || dot < 5)
        return 0;
    const QStringView pid = middle.sliced(dot + 1, dash - dot - 1);
    const QStringView count = middle.sliced(dash + 1);
    const auto digits = [](QStringView text) {
        return !text.isEmpty() && text.size() <= 10 &&
               std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    };
    if (!digits(pid) || !digits(count))
        return 0;
    if (middle.sliced(dot - 4, 4).compare(QStringView(u".prj"), Qt::CaseInsensitive) != 0)
        return 0;
    return pid.toLongLong();
}

} // namespace

QString UndecodableNamesWarning(const QString& folder, int count)
{
    return QStringLiteral("Left out %1 name(s) in \"%2\" that are not valid UTF-8.")
        .arg(QString::number(count), folder);
}

bool ListingOrderLess(const QString& a, const QString& b)
{
    const QString ua = UpperByCodeUnit(a);
    const QString ub = UpperByCodeUnit(b);
    const int c = QStringView(ua).compare(QStringView(ub), Qt::CaseSensitive);
    if (c != 0)
        return c < 0;
    return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
}

TReadFile::TReadFile(int fd, QString path, qint64 knownSize)
    : m_fd(fd), m_path(std::move(path)), m_size(knownSize)
{}

TReadFile::TReadFile(TReadFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)),
      m_size(std::exchange(other.m_size, -1))
{}

TReadFile& TReadFile::operator=(TReadFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_size = std::exchange(other.m_size, -1);
    }
    return *this;
}

TReadFile::~TReadFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 TReadFile::Size() const
{
    if (m_size >= 0)
        return m_size;
    struct stat st
    {};
    if (::fstat(m_fd, &st) != 0)
        throw TFileOpenError(
            QStringLiteral("Cannot read the size of \"%1\": %2").arg(m_path, SystemReason(errno)));
    return st.st_size;
}

qint64 TReadFile::ReadAt(qint64 offset, char* buffer, qint64 len) const
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(m_fd, buffer + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw TFileOpenError(
                QStringLiteral("Cannot read \"%1\": %2").arg(m_path, SystemReason(errno)));
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

TFolderListing TFileSystem::ListFolder(const QString& folder, bool includeHidden) const
{
    std::vector<TDirEntry> entries;
    int undecodable = 0;
    const QByteArray nativeFolder = Native(folder);
    // Read with getdents64 into a buffer on the stack: opendir would allocate 32 KiB and ask
    // fstat for every folder, and a scan lists thousands of them.
    const int dirFd = OpenRetrying(nativeFolder.isEmpty() ? QByteArrayLiteral(".") : nativeFolder,
                                   O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) {
        if (MeansNothingThere(errno))
            return {};
        throw FolderError(folder, errno);
    }
    const auto take = [&](const char* n, unsigned char type) {
        if (n[0] == '.') {
            if (!includeHidden)
                return;
            if (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))
                return;
        }
        bool isFolder = false;
        bool isFile = false;
        if (type == DT_DIR) {
            isFolder = true;
        } else if (type == DT_REG) {
            isFile = true;
        } else if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st
            {};
            if (::fstatat(dirFd, n, &st, 0) == 0) {
                isFolder = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
        }
        if (!isFolder && !isFile)
            return;
        const qsizetype length = qsizetype(std::strlen(n));
        QString name;
        if (IsAscii(n, length)) {
            // As names nearly always are; such a name decodes faithfully as it stands.
            name = QString::fromLatin1(n, length);
        } else {
            // A name that is not valid in our encoding decodes lossily, so the decoded text
            // would name another file or none: such an entry is left out, never matched,
            // read or deleted.
            name = QFile::decodeName(n);
            if (QFile::encodeName(name) != QByteArrayView(n, length)) {
                ++undecodable;
                return;
            }
        }
        entries.push_back(TDirEntry{std::move(name), isFolder});
    };
    alignas(dirent64) char buffer[32768];
    while (true) {
        const ssize_t got = ::getdents64(dirFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Half a listing is as wrong as an empty one.
            const int err = errno;
            ::close(dirFd);
            throw FolderError(folder, err);
        }
        if (got == 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            take(e->d_name, e->d_type);
        }
    }
    ::close(dirFd);

    // Sorting on precomputed keys keeps the upper-casing out of the comparisons; one text
    // holds them all, so a listing of many names costs no string of its own per key.
    qsizetype total = 0;
    for (const TDirEntry& entry : entries)
        total += entry.Name.size();
    QString upper(total, Qt::Uninitialized);
    std::vector<TSortKey> keys;
    keys.reserve(entries.size());
    qsizetype offset = 0;
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
        const QString& name = entries[size_t(i)].Name;
        QChar* out = upper.data() + offset;
        for (QChar c : name)
            *out++ = UpperUnit(c);
        keys.push_back(TSortKey{offset, name.size(), i});
        offset += name.size();
    }
    const QChar* keyText = upper.constData();
    std::sort(keys.begin(), keys.end(), [&entries, keyText](const TSortKey& a, const TSortKey& b) {
        const int c = QStringView(keyText + a.Offset, a.Length)
                          .compare(QStringView(keyText + b.Offset, b.Length), Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
        return QStringView(entries[size_t(a.Index)].Name)
                   .compare(QStringView(entries[size_t(b.Index)].Name), Qt::CaseSensitive) < 0;
    });
    TFolderListing listing;
    listing.Undecodable = undecodable;
    listing.Entries.reserve(entries.size());
    for (const TSortKey& k : keys)
        listing.Entries.push_back(std::move(entries[size_t(k.Index)]));
    return listing;
}

bool TFileSystem::FolderExists(const QString& path) const
{
    if (path.isEmpty())
        return false;
    struct stat st
    {};
    if (::stat(Native(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (MeansNothingThere(errno))
        return false;
    throw FolderError(path, errno);
}

TReadFile TFileSystem::OpenIfFile(const QString& path) const
{
    const int fd = OpenExistingFile(path);
    if (fd < 0)
        return TReadFile();
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TReadFile();
    }
    // The scan asks for the size right away; this saves it a second fstat per dump.
    return TReadFile(fd, path, st.st_size);
}

qint64 TFileSystem::ReadHead(const QString& path, char* buffer, qint64 len) const
{
    const int fd = OpenExistingFile(path);
    if (fd < 0)
        return -1;
    const TReadFile file(fd, path);
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(len - done), off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A folder or a FIFO took the file's place.
            if (errno == EISDIR || errno == ESPIPE)
                return -1;
            throw TFileOpenError(
                QStringLiteral("Cannot read \"%1\": %2").arg(path, SystemReason(errno)));
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QByteArray TFileSystem::ReadAll(const QString& path) const
{
    try {
        return ReadAllOrRaise(path);
    } catch (const std::bad_alloc&) {
        throw TFileOpenError(QStringLiteral("Cannot read \"%1\": out of memory").arg(path));
    }
}

QByteArray TFileSystem::ReadAllOrRaise(const QString& path) const
{
    const int fd = OpenRetrying(Native(path), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        throw TFileOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemReason(errno)));
    TReadFile file(fd, path);
    const auto readAt = [fd](char* buffer, qint64 len, qint64 offset) {
        ssize_t n;
        do {
            n = ::pread(fd, buffer, size_t(len), off_t(offset));
        } while (n < 0 && errno == EINTR);
        return n;
    };

    // A project or settings file fits into the first read, and a read that comes back
    // short and not empty has reached the end of a regular file: that costs no fstat. What
    // gives nothing, an error or a full buffer is asked for its type and size first, so
    // that a folder, a FIFO or a device is refused before it is read on.
    char first[4096];
    const ssize_t firstRead = readAt(first, sizeof first, 0);
    if (firstRead > 0 && firstRead < ssize_t(sizeof first))
        return QByteArray(first, firstRead);
    const int readError = errno;

    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw TFileOpenError(
            QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(path));
    auto fail = [&path](int err) {
        return TFileOpenError(
            QStringLiteral("Cannot read \"%1\": %2").arg(path, SystemReason(err)));
    };
    if (firstRead < 0)
        throw fail(readError);
    if (firstRead == 0)
        return QByteArray();

    const qint64 expected = st.st_size;
    QByteArray content;
    // Room for a byte more than the size, so that a file read whole in one call is known to
    // have ended without a further call that reads nothing.
    content.resize(std::max(expected, qint64(sizeof first)) + 1);
    std::memcpy(content.data(), first, sizeof first);
    qint64 got = qint64(sizeof first);
    while (got < content.size()) {
        const ssize_t n = readAt(content.data() + got, content.size() - got, got);
        if (n < 0)
            throw fail(errno);
        if (n == 0)
            break;
        got += n;
        if (got < content.size()) {
            // A short read up to the size seen at opening is the end; one before it may
            // not be.
            if (got >= expected)
                break;
            continue;
        }
        // The file grew while it was read; take what is there.
        content.resize(content.size() + 65536);
    }
    content.resize(got);
    return content;
}

void TFileSystem::SaveFile(const QString& path, const QByteArray& content)
{
    const QByteArray native = Native(path);
    mode_t keepMode = 0;
    bool haveMode = false;
    struct stat st
    {};
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            if ((st.st_mode & 0222) == 0)
                throw TFileCreateError(
                    QStringLiteral("Cannot create file \"%1\". The file is read-only.").arg(path));
            keepMode = st.st_mode & 07777;
            haveMode = true;
        } else if (!S_ISLNK(st.st_mode)) {
            throw TFileCreateError(
                QStringLiteral("Cannot create file \"%1\". It is not a regular file.").arg(path));
        }
    }

    auto fail = [&path](int err) {
        return TFileCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemReason(err)));
    };

    // Created with the mode it is to keep, the file needs no chmod unless the creation mask
    // takes bits away or the mode has more than permission bits.
    const bool needsChmod =
        haveMode && ((keepMode & ~mode_t(0777)) != 0 || (keepMode & CreationMask()) != 0);
    QByteArray temp;
    int fd = -1;
    // A name taken by a leftover of another process is skipped, never reused.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = TempNameBeside(native);
        fd = OpenRetrying(temp, O_WRONLY | O_CREAT | O_EXCL, haveMode ? keepMode & 0777 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw fail(errno);
    qint64 done = 0;
    while (done < content.size()) {
        const qint64 n = WriteChunk(fd, content.constData() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.constData());
            throw fail(err);
        }
        done += n;
    }
    if (needsChmod && ::fchmod(fd, keepMode) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        throw fail(err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        throw fail(err);
    }
    if (::rename(temp.constData(), native.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        throw fail(err);
    }
}

void TFileSystem::DeleteFile(const QString& path)
{
    const QByteArray native = Native(path);
    const auto fail = [&path](const QString& reason) {
        return TFileDeleteError(QStringLiteral("Cannot delete file \"%1\". %2").arg(path, reason));
    };
    struct stat st
    {};
    if (::lstat(native.constData(), &st) != 0)
        throw fail(SystemReason(errno));
    if (S_ISREG(st.st_mode)) {
        if ((st.st_mode & 0222) == 0)
            throw fail(QStringLiteral("The file is read-only."));
    } else if (!S_ISLNK(st.st_mode)) {
        throw fail(QStringLiteral("It is not a regular file."));
    }
    if (::unlink(native.constData()) != 0)
        throw fail(SystemReason(errno));
}

bool TFileSystem::RemoveSaveLeftover(const QString& folder, const QString& name)
{
    const qint64 pid = SaveLeftoverPid(name);
    if (pid <= 0)
        return false;
    // A save takes milliseconds; a temporary file older than this is nobody's.
    constexpr time_t kOldestSaveSeconds = 300;
    const QByteArray native = Native(folder + name);
    struct stat st
    {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const bool ownerGone = pid == OwnPid() || pid > std::numeric_limits<pid_t>::max() ||
                           (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    if (ownerGone || ::time(nullptr) - st.st_mtime > kOldestSaveSeconds)
        ::unlink(native.constData());
    return true;
}

void TFileSystem::FlushToDisk(const QString& folder)
{
    const int fd = OpenRetrying(Native(folder), O_RDONLY | O_DIRECTORY);
    // One call for the whole file system: cheaper than a flush per file, and it also puts
    // the renames (the folder's entries) on disk.
    if (fd < 0 || ::syncfs(fd) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        throw TFileCreateError(QStringLiteral("Cannot put the files in \"%1\" on disk: %2")
                                   .arg(folder, SystemReason(err)));
    }
    ::close(fd);
}

qint64 TFileSystem::WriteChunk(int fd, const char* data, qint64 len)
{
    return ::write(fd, data, size_t(len));
}
