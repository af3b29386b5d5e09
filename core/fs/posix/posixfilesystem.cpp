#include "fs/posix/posixfilesystem.h"

#include "fs/fileerrors.h"
#include "fs/posix/posixfiles.h"
#include "fs/posix/posixlisting.h"
#include "fs/readtoend.h"
#include "fs/savetempnames.h"

#include <QFile>

#include <new>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {

// The temporary name of this save, beside the target.
QByteArray TempNameBeside(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.first(slash + 1) + SaveTempName(QByteArrayView(target).sliced(slash + 1));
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

qint64 ModifiedNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TFileStamp StampOf(const struct stat& st)
{
    return MakeFileStamp(quint64(st.st_dev), quint64(st.st_ino), st.st_size, ModifiedNs(st));
}

// The time on the clock that local files are stamped from.
qint64 NowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

void TPosixFileSystem::HoldFolders(const QStringList& folders)
{
    std::vector<std::pair<QByteArray, std::shared_ptr<const TDescriptor>>> held;
    for (const QString& folder : folders) {
        QByteArray native = Native(folder);
        if (native.isEmpty())
            continue;
        if (!native.endsWith('/'))
            native.append('/');
        // Only a base for the calls below it; a folder that cannot be opened is not held, and
        // its paths are walked as ever.
        auto dir = std::make_shared<const TDescriptor>(OpenRetrying(native, O_PATH | O_DIRECTORY));
        if (dir->Fd >= 0)
            held.emplace_back(std::move(native), std::move(dir));
    }
    const std::lock_guard lock(m_heldMutex);
    m_held = std::move(held);
}

std::shared_ptr<const TDescriptor> TPosixFileSystem::Held(const QString& folder) const
{
    QByteArray native = Native(folder);
    if (!native.endsWith('/'))
        native.append('/');
    const std::lock_guard lock(m_heldMutex);
    for (const auto& [prefix, dir] : m_held) {
        if (prefix == native)
            return dir;
    }
    return nullptr;
}

TStorage TPosixFileSystem::StorageOf(const QString& folder) const
{
    if (folder.isEmpty())
        return TStorage::Unknown;
    struct statfs st
    {};
    const std::shared_ptr<const TDescriptor> held = Held(folder);
    if ((held ? ::fstatfs(held->Fd, &st) : ::statfs(Native(folder).constData(), &st)) != 0)
        return TStorage::Unknown;
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0xCA451A4E: // bcachefs
    case 0x3153464A: // jfs
    case 0x52654973: // reiserfs
    case 0x794C7630: // overlayfs, as containers mount local disks
    case 0x4D44:     // vfat
    case 0x2011BAB0: // exfat
    case 0x5346544E: // ntfs
    case 0x7366746E: // ntfs3
    case 0x9660:     // iso9660
    case 0x15013346: // udf
    case 0x73717368: // squashfs
    case 0xF15F:     // ecryptfs
        return TStorage::Local;
    case 0x6969:     // nfs
    case 0x517B:     // smb
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb2
    case 0x65735546: // fuse
    case 0x00C36400: // ceph
    case 0x6B414653: // afs
    case 0x5346414F: // openafs
    case 0x73757245: // coda
    case 0x01021997: // 9p
    case 0x7461636F: // ocfs2
    case 0x01161970: // gfs2
    case 0x0BD00BD0: // lustre
    case 0x47504653: // gpfs
        return TStorage::Remote;
    default:
        return TStorage::Unknown;
    }
}

TPosixFileSystem::TAt TPosixFileSystem::At(QByteArrayView native) const
{
    // Every open of a scan asks: the deepest folder is found first and kept alive once.
    const std::lock_guard lock(m_heldMutex);
    const std::pair<QByteArray, std::shared_ptr<const TDescriptor>>* deepest = nullptr;
    for (const auto& held : m_held) {
        const QByteArray& prefix = held.first;
        if ((!deepest || prefix.size() > deepest->first.size()) && native.size() > prefix.size() &&
            std::memcmp(native.data(), prefix.constData(), size_t(prefix.size())) == 0)
            deepest = &held;
    }
    if (!deepest)
        return {AT_FDCWD, native.data(), nullptr};
    return {deepest->second->Fd, native.data() + deepest->first.size(), deepest->second};
}

// Opens path for reading; -1 when no file of that name can be opened and none is there (a
// folder, something else that is no file, or nothing at all), TFileOpenError when a file is
// there but refuses to open, or when the system cannot tell (too many open files, a path too
// long): taking that for "no file" would make a dump count as gone. Non-blocking, so that a
// FIFO of that name cannot hang a scan. With linkToNothingRaises, a link whose target is
// missing raises too, with the kind NotFound.
int TPosixFileSystem::OpenExistingFile(QStringView path) const
{
    const TNativePath native(path);
    const TAt at = At(native.View());
    const int fd = OpenAtRetrying(at.Folder, at.Path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (MeansNothingThere(KindOfErrno(err)))
            return -1;
        struct stat st
        {};
        if (::fstatat(at.Folder, at.Path, &st, 0) == 0 && !S_ISREG(st.st_mode))
            return -1;
        throw OpenFileError(ErrnoFault(path, err));
    }
    return fd;
}

TFolderListing TPosixFileSystem::ListFolder(const QString& folder, bool includeHidden) const
{
    const QByteArray nativeFolder = Native(folder);
    const QByteArray named = nativeFolder.isEmpty() ? QByteArrayLiteral(".") : nativeFolder;
    const TAt at = At(named);
    const TDescriptor dir(OpenAtRetrying(at.Folder, at.Path, O_RDONLY | O_DIRECTORY));
    if (dir.Fd < 0) {
        if (MeansNothingThere(KindOfErrno(errno)))
            return {};
        throw ListFolderError(ErrnoFault(folder, errno));
    }
    return ListOpenFolder(dir.Fd, folder, includeHidden);
}

bool TPosixFileSystem::FolderExists(const QString& path) const
{
    if (path.isEmpty())
        return false;
    struct stat st
    {};
    if (::stat(Native(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (MeansNothingThere(KindOfErrno(errno)))
        return false;
    throw ListFolderError(ErrnoFault(path, errno));
}

qint64 TPosixFileSystem::SizeIfFile(QStringView path) const
{
    // Looked at, not opened: a scan takes the size of every dump, and threads that open and
    // close files at once queue on the process's one table of descriptors. What an open for
    // reading would refuse, the access check refuses with the same reason.
    const TNativePath native(path);
    const TAt at = At(native.View());
    struct stat st
    {};
    if (::fstatat(at.Folder, at.Path, &st, 0) != 0) {
        const int err = errno;
        if (MeansNothingThere(KindOfErrno(err))) {
            struct stat link
            {};
            if (err == ENOENT && ::fstatat(at.Folder, at.Path, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(link.st_mode))
                throw OpenFileError(ErrnoFault(path, err));
            return -1;
        }
        throw OpenFileError(ErrnoFault(path, err));
    }
    if (!S_ISREG(st.st_mode))
        return -1;
    // The owner's read bit is the whole answer for the owner, whatever else the file's access
    // list says; anyone else asks, at the cost of a second walk down the path, which on a share
    // is a call for each folder of it.
    static const uid_t self = ::geteuid();
    const bool ownerMayRead = st.st_uid == self && (st.st_mode & S_IRUSR) != 0;
    if (!ownerMayRead && ::faccessat(at.Folder, at.Path, R_OK, AT_EACCESS) != 0) {
        const int err = errno;
        if (MeansNothingThere(KindOfErrno(err)))
            return -1;
        throw OpenFileError(ErrnoFault(path, err));
    }
    return qint64(st.st_size);
}

qint64 TPosixFileSystem::ReadHead(const QString& path, char* buffer, qint64 len) const
{
    const TDescriptor file(OpenExistingFile(path));
    if (file.Fd < 0)
        return -1;
    const qint64 got = ReadSpan(file.Fd, buffer, len, 0, len);
    if (got < 0) {
        // A folder or a FIFO took the file's place.
        if (errno == EISDIR || errno == ESPIPE)
            return -1;
        throw ReadFileError(ErrnoFault(path, errno));
    }
    return got;
}

QByteArray TPosixFileSystem::ReadAll(QStringView path, TFileStamp* stamp, qint64 limit) const
{
    try {
        if (!stamp)
            return ReadAllOrRaise(path, nullptr, limit);
        // Before the file is looked at: a change after this moment is what the stamp must
        // tell.
        const qint64 readNs = NowNs();
        struct stat st
        {};
        QByteArray content = ReadAllOrRaise(path, &st, limit);
        *stamp = StampOf(st);
        AddContentWhereTimeCannotTell(*stamp, ModifiedNs(st), readNs, content);
        return content;
    } catch (const std::bad_alloc&) {
        throw ReadFileError(OutOfMemoryFault(path));
    }
}

QByteArray TPosixFileSystem::ReadAllOrRaise(QStringView path, struct stat* seen, qint64 limit) const
{
    const TNativePath native(path);
    const TAt at = At(native.View());
    const TDescriptor file(OpenAtRetrying(at.Folder, at.Path, O_RDONLY | O_NONBLOCK));
    if (file.Fd < 0)
        throw OpenFileError(ErrnoFault(path, errno));
    if (seen) {
        // Taken before the read: a change after it makes the stamp stale, never the content.
        if (::fstat(file.Fd, seen) != 0)
            throw ReadFileError(ErrnoFault(path, errno));
        if (!S_ISREG(seen->st_mode))
            throw OpenFileError(NotARegularFileFault(path));
        CheckReadLimit(path, seen->st_size, limit);
    }

    // A project or settings file fits into the first read, and a read that comes back
    // short and not empty has reached the end of a regular file: that costs no fstat. What
    // gives nothing, an error or a full buffer is asked for its type and size first, so
    // that a folder, a FIFO or a device is refused before it is read on.
    char first[4096];
    const qint64 firstRead = ReadSpan(file.Fd, first, sizeof first, 0, 1);
    if (firstRead > 0 && firstRead < qint64(sizeof first)) {
        CheckReadLimit(path, firstRead, limit);
        return QByteArray(first, firstRead);
    }
    const int readError = errno;

    struct stat st
    {};
    if (::fstat(file.Fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw OpenFileError(NotARegularFileFault(path));
    if (firstRead < 0)
        throw ReadFileError(ErrnoFault(path, readError));
    if (firstRead == 0)
        return QByteArray();
    // Before the room for it is made: a file of gigabytes in the place of a small one.
    CheckReadLimit(path, std::max(qint64(st.st_size), firstRead), limit);

    const qint64 expected = st.st_size;
    return ReadToEnd(path, limit, expected, QByteArrayView(first, firstRead),
                     [&file, &path, expected](char* to, qint64 len, qint64 offset) {
                         // A short read up to the size seen at opening is the end; one before
                         // it may not be.
                         const qint64 n = ReadSpan(file.Fd, to, len, offset, expected - offset);
                         if (n < 0)
                             throw ReadFileError(ErrnoFault(path, errno));
                         return n;
                     });
}

TFileStamp TPosixFileSystem::StampFile(QStringView path, qint64 limit) const
{
    const qint64 readNs = NowNs();
    const TNativePath native(path);
    const TAt at = At(native.View());
    struct stat st
    {};
    if (::fstatat(at.Folder, at.Path, &st, 0) != 0) {
        if (MeansNothingThere(KindOfErrno(errno)))
            return {};
        throw OpenFileError(ErrnoFault(path, errno));
    }
    if (!S_ISREG(st.st_mode))
        return {};
    if (TimeTellsLaterChanges(ModifiedNs(st), readNs))
        return StampOf(st);
    TFileStamp stamp;
    ReadAll(path, &stamp, limit);
    return stamp;
}

namespace {

// A temporary file written in full and closed, waiting to be renamed over its target. It is
// found through the folder held when it was made, so that it can still be put in place or
// removed after the folder was moved or renamed.
class TPosixStagedFile : public TStagedFile
{
public:
    TPosixStagedFile(QByteArray temp, qsizetype relative, std::shared_ptr<const TDescriptor> base,
                     QByteArray target)
        : Temp(std::move(temp)), Relative(relative), Base(std::move(base)),
          Target(std::move(target))
    {}
    ~TPosixStagedFile() override
    {
        if (!Temp.isEmpty())
            ::unlinkat(Folder(), Path(), 0);
    }

    int Folder() const { return Base ? Base->Fd : AT_FDCWD; }
    const char* Path() const { return Temp.constData() + Relative; }

    QByteArray Temp;
    qsizetype Relative;
    std::shared_ptr<const TDescriptor> Base;
    QByteArray Target;
};

} // namespace

TStagedSave TPosixFileSystem::StageSave(const QString& path, const QByteArray& content)
{
    const QByteArray native = Native(path);
    mode_t keepMode = 0;
    bool haveMode = false;
    struct stat st
    {};
    const TAt target = At(native);
    if (::fstatat(target.Folder, target.Path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(st.st_mode)) {
            if ((st.st_mode & 0222) == 0)
                throw CreateFileError(ReadOnlyFileFault(path));
            keepMode = st.st_mode & 07777;
            haveMode = true;
        } else if (!S_ISLNK(st.st_mode)) {
            throw CreateFileError(NotARegularFileFault(path));
        }
    }

    const auto fail = [&path](int err) { return CreateFileError(ErrnoFault(path, err)); };

    // Created with the mode it is to keep, the file needs no chmod unless the creation mask
    // takes bits away or the mode has more than permission bits.
    const bool needsChmod =
        haveMode && ((keepMode & ~mode_t(0777)) != 0 || (keepMode & CreationMask()) != 0);
    QByteArray temp;
    TPosixWriteFile file;
    // A name taken by a leftover of another process is skipped, never reused.
    for (int attempt = 0; file.Fd < 0 && attempt < 100; ++attempt) {
        temp = TempNameBeside(native);
        const TAt at = At(temp);
        file.Fd = OpenAtRetrying(at.Folder, at.Path, O_WRONLY | O_CREAT | O_EXCL,
                                 haveMode ? keepMode & 0777 : 0666);
        if (file.Fd < 0 && errno != EEXIST)
            break;
    }
    if (file.Fd < 0)
        throw fail(errno);
    // From here on the temporary file goes when an error leaves this function.
    const TAt tempAt = At(temp);
    auto staged = std::make_unique<TPosixStagedFile>(temp, tempAt.Path - temp.constData(),
                                                     tempAt.Keep, native);
    qint64 done = 0;
    while (done < content.size()) {
        const TWriteResult wrote =
            WriteChunk(file, content.constData() + done, content.size() - done);
        if (wrote.Failure)
            throw CreateFileError(FaultAt(path, *wrote.Failure));
        done += wrote.Written;
    }
    if (needsChmod && ::fchmod(file.Fd, keepMode) != 0)
        throw fail(errno);
#ifdef SYNC_FILE_RANGE_WRITE
    // The data starts on its way to the disk here, while other saves are staged beside this
    // one: a rename over a file makes ext4 write the new file's data first, which would
    // otherwise happen a file at a time as the saves are put in place in their order. A hint
    // only: what fails to reach the disk is told by the flush that ends the batch.
    ::sync_file_range(file.Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    if (::close(std::exchange(file.Fd, -1)) != 0)
        throw fail(errno);
    return TStagedSave(path, std::move(staged));
}

void TPosixFileSystem::CommitSave(TStagedSave& save)
{
    auto& staged = static_cast<TPosixStagedFile&>(*save.File());
    const TAt to = At(staged.Target);
    const auto fail = [&save](int err) { return CreateFileError(ErrnoFault(save.Target(), err)); };
    const TSaveCondition& condition = save.Condition();
    TFileStamp placed;
    if (save.PlacedDigest() != 0) {
        // The temporary file is the one put in place, and a rename keeps its stamp. Its time
        // is now, which tells no later change within the clock's tick: the digest does.
        struct stat st
        {};
        if (::fstatat(staged.Folder(), staged.Path(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw fail(errno);
        placed = StampOf(st);
        if (!TimeTellsLaterChanges(ModifiedNs(st), NowNs()))
            placed.Content = save.PlacedDigest();
    }
    if (condition.Kind == TSaveCondition::TKind::Absent) {
        PutInPlaceIfAbsent(staged.Folder(), staged.Path(), to.Folder, to.Path, save.Target());
    } else {
        if (condition.Kind == TSaveCondition::TKind::Unchanged) {
            struct stat st
            {};
            if (::fstatat(to.Folder, to.Path, &st, 0) != 0) {
                if (!MeansNothingThere(KindOfErrno(errno)))
                    throw fail(errno);
                throw ChangedFileError(save.Target());
            }
            CheckStillStamped(save.Target(), StampOf(st).Identity, condition.Stamp,
                              TStampedAct::Save);
        }
        if (::renameat(staged.Folder(), staged.Path(), to.Folder, to.Path) != 0)
            throw fail(errno);
    }
    staged.Temp.clear();
    save.Done();
    save.SetPlacedStamp(placed);
}

void TPosixFileSystem::PutInPlaceIfAbsent(int fromFolder, const char* from, int toFolder,
                                          const char* to, const QString& target)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
        // A file system without the flag (some network and FUSE ones): a hard link fails as
        // well when the name is taken.
        if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
            ::unlinkat(fromFolder, from, 0);
            return;
        }
        err = errno;
        if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) {
            // Nor hard links: the name is looked at right before the rename, which leaves
            // only the moment between the two calls.
            struct stat st
            {};
            if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
                throw AppearedFileError(target);
            if (errno != ENOENT)
                throw CreateFileError(ErrnoFault(target, errno));
            if (::renameat(fromFolder, from, toFolder, to) == 0)
                return;
            err = errno;
        }
    }
    if (err == EEXIST)
        throw AppearedFileError(target);
    throw CreateFileError(ErrnoFault(target, err));
}

bool TPosixFileSystem::DeleteFile(const QString& path, const TFileStamp& stamp)
{
    const QByteArray native = Native(path);
    const TAt at = At(native);
    struct stat st
    {};
    if (::fstatat(at.Folder, at.Path, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return false;
        throw DeleteFileError(ErrnoFault(path, errno));
    }
    if (S_ISREG(st.st_mode)) {
        if ((st.st_mode & 0222) == 0)
            throw DeleteFileError(ReadOnlyFileFault(path));
    } else if (!S_ISLNK(st.st_mode)) {
        throw DeleteFileError(NotARegularFileFault(path));
    }
    if (stamp.IsSet()) {
        // A link stands for the file it leads to, as the stamp does.
        if (S_ISLNK(st.st_mode) && ::fstatat(at.Folder, at.Path, &st, 0) != 0) {
            if (!MeansNothingThere(KindOfErrno(errno)))
                throw DeleteFileError(ErrnoFault(path, errno));
            throw ChangedBeforeDeleteError(path);
        }
        CheckStillStamped(path, StampOf(st).Identity, stamp, TStampedAct::Delete);
    }
    if (::unlinkat(at.Folder, at.Path, 0) != 0) {
        if (errno == ENOENT)
            return false;
        throw DeleteFileError(ErrnoFault(path, errno));
    }
    return true;
}

namespace {

class TPosixFileHold : public TFileHold
{
public:
    explicit TPosixFileHold(int fd) : m_fd(fd) {}
    ~TPosixFileHold() override { ::close(m_fd); }
    TPosixFileHold(const TPosixFileHold&) = delete;
    TPosixFileHold& operator=(const TPosixFileHold&) = delete;

private:
    const int m_fd;
};

} // namespace

std::unique_ptr<TFileHold> TPosixFileSystem::HoldFile(const QString& path)
{
#ifdef O_PATH
    // A path descriptor keeps the inode without opening the file for reading: no access is
    // needed, and a link is kept as itself, as a save or a delete ends the link.
    const QByteArray native = Native(path);
    const TAt at = At(native);
    const int fd = ::openat(at.Folder, at.Path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return std::make_unique<TPosixFileHold>(fd);
#else
    (void)path;
#endif
    return nullptr;
}

bool TPosixFileSystem::RemoveSaveLeftover(const QString& folder, const QString& name)
{
    const TSaveLeftover leftover = ParseSaveLeftover(name);
    if (!leftover.IsLeftover)
        return false;
    const QByteArray native = Native(folder + name);
    const TAt at = At(native);
    struct stat st
    {};
    if (::fstatat(at.Folder, at.Path, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return true;
    const bool processGone =
        leftover.Ours && (leftover.Pid > std::numeric_limits<pid_t>::max() ||
                          (::kill(pid_t(leftover.Pid), 0) != 0 && errno == ESRCH));
    if (SaveLeftoverIsDead(leftover, processGone, qint64(::time(nullptr) - st.st_mtime)))
        ::unlinkat(at.Folder, at.Path, 0);
    return true;
}

void TPosixFileSystem::FlushToDisk(const QString& folder)
{
    // A held folder is flushed where the batch wrote, even when it was moved meanwhile.
    const std::shared_ptr<const TDescriptor> held = Held(folder);
    const TDescriptor dir(held ? OpenAtRetrying(held->Fd, ".", O_RDONLY | O_DIRECTORY)
                               : OpenRetrying(Native(folder), O_RDONLY | O_DIRECTORY));
    // One call for the whole file system: cheaper than a flush per file, and it also puts
    // the renames (the folder's entries) on disk.
    if (dir.Fd < 0 || ::syncfs(dir.Fd) != 0)
        throw FlushFolderError(folder, ErrnoFault(folder, errno));
}

TPathKind TPosixFileSystem::PathKind(const QString& path) const
{
    const QByteArray native = Native(path);
    struct stat st
    {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            return TPathKind::File;
        return S_ISDIR(st.st_mode) ? TPathKind::Folder : TPathKind::Other;
    }
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
        // A link may stand there with nothing behind it.
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return TPathKind::DanglingLink;
        return TPathKind::None;
    }
    throw OpenFileError(ErrnoFault(path, err));
}

QString TPosixFileSystem::WriteTarget(const QString& path) const
{
    const QByteArray native = Native(path);
    struct stat st
    {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* resolved = ::realpath(native.constData(), nullptr);
    if (resolved == nullptr)
        return path;
    const QString target = QFile::decodeName(resolved);
    std::free(resolved);
    return target;
}

void TPosixFileSystem::MakeFolders(const QString& path)
{
    const QByteArray native = Native(path);
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray folder = slash < 0 ? native : native.first(slash);
        if (!folder.isEmpty() && ::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) {
            const int err = errno;
            throw CreateFolderError(ErrnoFault(QFile::decodeName(folder), err));
        }
        if (slash < 0)
            break;
    }
    struct stat st
    {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw CreateFolderError(FileInPlaceFault(path));
}
