#include "fs/portable/portablefilesystem.h"

#include "base/paths.h"
#include "fs/fileerrors.h"
#include "fs/portable/portablefiles.h"
#include "fs/readtoend.h"
#include "fs/savetempnames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <new>
#include <string>

namespace fs = std::filesystem;

namespace {

bool IsReadOnly(const fs::file_status& status)
{
    constexpr fs::perms kWriteBits =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & kWriteBits) == fs::perms::none;
}

// What a path names, following links; nothing there or no folder on the way gives
// file_type::not_found, anything else the system cannot tell raises what fail makes of the
// fault.
template <typename Fail> fs::file_type TypeOf(const QString& path, Fail fail)
{
    std::error_code error;
    const fs::file_status status = fs::status(FsPath(path), error);
    if (!error)
        return status.type();
    if (MeansNothingThere(KindOfErrorCode(error)))
        return fs::file_type::not_found;
    throw fail(ErrorCodeFault(path, error));
}

qint64 Nanoseconds(fs::file_time_type time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// The time on the clock that local files are stamped from.
qint64 NowNs()
{
    return Nanoseconds(fs::file_time_type::clock::now());
}

// Without a portable way to a file's identity, its size and modification time stand for it;
// the time goes to modifiedNs, when given.
bool StampOf(const fs::path& path, TFileStamp& stamp, std::error_code& error,
             qint64* modifiedNs = nullptr)
{
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return false;
    const fs::file_time_type modified = fs::last_write_time(path, error);
    if (error)
        return false;
    stamp = MakeFileStamp(0, 0, qint64(size), Nanoseconds(modified));
    if (modifiedNs)
        *modifiedNs = Nanoseconds(modified);
    return true;
}

// The temporary name of this save, beside the target.
QString TempNameBeside(const QString& target)
{
    const qsizetype slash = std::max(target.lastIndexOf(u'/'), target.lastIndexOf(kPathSep));
    return target.left(slash + 1) + SaveTempName(target.mid(slash + 1));
}

// True when the system shows its processes as folders of /proc and pid has none; elsewhere
// nothing tells, and a leftover waits until it is old.
bool ProcessSeenGone(qint64 pid)
{
    std::error_code error;
    static const bool procShowsProcesses = fs::is_directory(fs::path("/proc/self"), error);
    if (!procShowsProcesses)
        return false;
    return fs::status(fs::path("/proc/" + std::to_string(pid)), error).type() ==
           fs::file_type::not_found;
}

} // namespace

TFolderListing TPortableFileSystem::ListFolder(const QString& folder, bool includeHidden) const
{
#ifdef Q_OS_WIN
    // Hidden there means the hidden or the system attribute.
    TWindowsListing found = ListWindowsFolder(folder);
    if (found.Failure)
        throw ListFolderError(*found.Failure);
    TFolderListing listing;
    for (TWindowsEntry& entry : found.Entries) {
        if (!includeHidden && entry.HiddenOrSystem)
            continue;
        listing.Entries.push_back({std::move(entry.Name), entry.IsFolder, entry.Unknown});
    }
    SortByListingOrder(listing.Entries);
    return listing;
#else
    std::error_code error;
    fs::directory_iterator it(FsPath(folder.isEmpty() ? QStringLiteral(".") : folder), error);
    if (error) {
        if (MeansNothingThere(KindOfErrorCode(error)))
            return {};
        throw ListFolderError(ErrorCodeFault(folder, error));
    }
    TFolderListing listing;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const fs::path name = entry.path().filename();
        if (!includeHidden && name.native().front() == '.')
            continue;
        std::optional<QString> text = DecodedName(name);
        if (!text) {
            ++listing.Undecodable;
            continue;
        }
        // Links count as what they point to; a FIFO, a socket or a device is left out. The
        // listing's type answers for everything that is no link.
        TDirEntry listed{std::move(*text), false, QString()};
        std::error_code typeError;
        const fs::file_status status = entry.status(typeError);
        if (typeError) {
            if (!LinkLeadsNowhere(KindOfErrorCode(typeError)))
                throw EntryTypeError(
                    ErrorCodeFault(WithTrailingSep(folder) + listed.Name, typeError));
            // Gone since the listing: nothing is there to stand for.
            std::error_code linkError;
            if (!fs::exists(entry.symlink_status(linkError)))
                continue;
            listed.Unknown = ErrorCodeFault(QString(), typeError).Reason;
        } else if (fs::is_directory(status)) {
            listed.IsFolder = true;
        } else if (!fs::is_regular_file(status)) {
            continue;
        }
        listing.Entries.push_back(std::move(listed));
    }
    // Half a listing is as wrong as an empty one.
    if (error)
        throw ListFolderError(ErrorCodeFault(folder, error));
    SortByListingOrder(listing.Entries);
    return listing;
#endif
}

bool TPortableFileSystem::FolderExists(const QString& path) const
{
    if (path.isEmpty())
        return false;
    return TypeOf(path, ListFolderError) == fs::file_type::directory;
}

qint64 TPortableFileSystem::SizeIfFile(QStringView view) const
{
    const QString path = view.toString();
    const fs::file_type type = TypeOf(path, OpenFileError);
    if (type == fs::file_type::not_found) {
        // Asked only once nothing was found, so a file that is there costs no call.
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(FsPath(path), error)))
            throw OpenFileError(
                ErrorCodeFault(path, std::make_error_code(std::errc::no_such_file_or_directory)));
    }
    if (type != fs::file_type::regular)
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw OpenFileError(QtFault(path, file, TQtStep::Open));
    return file.size();
}

qint64 TPortableFileSystem::ReadHead(const QString& path, char* buffer, qint64 len) const
{
    if (TypeOf(path, OpenFileError) != fs::file_type::regular)
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw OpenFileError(QtFault(path, file, TQtStep::Open));
    const qint64 got = ReadFully(file, buffer, len);
    if (got < 0)
        throw ReadFileError(QtFault(path, file, TQtStep::ReadOrWrite));
    return got;
}

QByteArray TPortableFileSystem::ReadAll(QStringView view, TFileStamp* stamp, qint64 limit) const
{
    const QString path = view.toString();
    try {
        return ReadAllOrRaise(path, stamp, limit);
    } catch (const std::bad_alloc&) {
        throw ReadFileError(OutOfMemoryFault(path));
    }
}

QByteArray TPortableFileSystem::ReadAllOrRaise(const QString& path, TFileStamp* stamp,
                                               qint64 limit) const
{
    std::error_code error;
    const fs::file_status status = fs::status(FsPath(path), error);
    if (error)
        throw OpenFileError(ErrorCodeFault(path, error));
    if (!fs::is_regular_file(status))
        throw OpenFileError(NotARegularFileFault(path));
    // Taken before the read: a change after it makes the stamp stale, never the content.
    const qint64 readNs = stamp ? NowNs() : 0;
    qint64 modifiedNs = 0;
    if (stamp && !StampOf(FsPath(path), *stamp, error, &modifiedNs))
        throw ReadFileError(ErrorCodeFault(path, error));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw OpenFileError(QtFault(path, file, TQtStep::Open));

    // Before the room for it is made: a file of gigabytes in the place of a small one.
    const qint64 size = file.size();
    CheckReadLimit(path, size, limit);
    QByteArray content =
        ReadToEnd(path, limit, size, {}, [&file, &path](char* to, qint64 len, qint64) {
            const qint64 n = ReadFully(file, to, len);
            if (n < 0)
                throw ReadFileError(QtFault(path, file, TQtStep::ReadOrWrite));
            return n;
        });
    if (stamp)
        AddContentWhereTimeCannotTell(*stamp, modifiedNs, readNs, content);
    return content;
}

TFileStamp TPortableFileSystem::StampFile(QStringView view, qint64 limit) const
{
    const QString path = view.toString();
    const qint64 readNs = NowNs();
    if (TypeOf(path, OpenFileError) != fs::file_type::regular)
        return {};
    TFileStamp stamp;
    qint64 modifiedNs = 0;
    std::error_code error;
    if (!StampOf(FsPath(path), stamp, error, &modifiedNs)) {
        if (MeansNothingThere(KindOfErrorCode(error)))
            return {};
        throw OpenFileError(ErrorCodeFault(path, error));
    }
    if (!TimeTellsLaterChanges(modifiedNs, readNs))
        ReadAll(path, &stamp, limit);
    return stamp;
}

namespace {

// A temporary file written in full and closed, waiting to be renamed over its target.
class TPortableStagedFile : public TStagedFile
{
public:
    TPortableStagedFile(fs::path temp, fs::path target)
        : Temp(std::move(temp)), Target(std::move(target))
    {}
    ~TPortableStagedFile() override
    {
        std::error_code ignored;
        if (!Temp.empty())
            fs::remove(Temp, ignored);
    }

    fs::path Temp;
    fs::path Target;
};

} // namespace

TStagedSave TPortableFileSystem::StageSave(const QString& path, const QByteArray& content)
{
    const fs::path target = FsPath(path);
    std::optional<fs::perms> keepPermissions;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (!error) {
        if (fs::is_regular_file(status)) {
            if (IsReadOnly(status))
                throw CreateFileError(ReadOnlyFileFault(path));
            keepPermissions = status.permissions();
        } else if (!fs::is_symlink(status)) {
            throw CreateFileError(NotARegularFileFault(path));
        }
    }

    // Declared first so that it goes last: Windows deletes no file that is still open.
    std::unique_ptr<TPortableStagedFile> staged;
    TPortableWriteFile file;
    QString temp;
    // A name taken by a leftover of another process is skipped, never reused.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempNameBeside(path);
        file.File.setFileName(temp);
        if (file.File.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        std::error_code taken;
        if (!fs::exists(fs::symlink_status(FsPath(temp), taken)))
            break;
    }
    if (!file.File.isOpen())
        throw CreateFileError(QtFault(path, file.File, TQtStep::Open));
    // From here on the temporary file goes when an error leaves this function.
    staged = std::make_unique<TPortableStagedFile>(FsPath(temp), target);
    qint64 done = 0;
    while (done < content.size()) {
        const TWriteResult wrote =
            WriteChunk(file, content.constData() + done, content.size() - done);
        if (wrote.Failure)
            throw CreateFileError(FaultAt(path, *wrote.Failure));
        done += wrote.Written;
    }
    // On disk before it replaces the old file, so that a power loss leaves the one or the
    // other whole: a close leaves the content in the system's cache.
    if (const std::optional<TFileFault> fault = file.FlushContent())
        throw CreateFileError(FaultAt(path, *fault));
    file.File.close();
    if (file.File.error() != QFileDevice::NoError)
        throw CreateFileError(QtFault(path, file.File, TQtStep::ReadOrWrite));
    // Created with the system's default, the file takes the kept permissions (the special
    // bits too) before it is put in place.
    if (keepPermissions) {
        fs::permissions(staged->Temp, *keepPermissions, fs::perm_options::replace, error);
        if (error)
            throw CreateFileError(ErrorCodeFault(path, error));
    }
    return TStagedSave(path, std::move(staged));
}

void TPortableFileSystem::CommitSave(TStagedSave& save)
{
    auto& staged = static_cast<TPortableStagedFile&>(*save.File());
    std::error_code error;
    const TSaveCondition& condition = save.Condition();
    if (condition.Kind == TSaveCondition::TKind::Unchanged) {
        TFileStamp now;
        if (!StampOf(staged.Target, now, error)) {
            if (!MeansNothingThere(KindOfErrorCode(error)))
                throw CreateFileError(ErrorCodeFault(save.Target(), error));
            throw ChangedFileError(save.Target());
        }
        CheckStillStamped(save.Target(), now.Identity, condition.Stamp, TStampedAct::Save);
    }
    TFileStamp placed;
    if (save.PlacedDigest() != 0) {
        // The temporary file is the one put in place, and a move keeps its size and time. Its
        // time is now, which tells no later change within the clock's tick: the digest does.
        qint64 modifiedNs = 0;
        if (!StampOf(staged.Temp, placed, error, &modifiedNs))
            throw CreateFileError(ErrorCodeFault(save.Target(), error));
        if (!TimeTellsLaterChanges(modifiedNs, NowNs()))
            placed.Content = save.PlacedDigest();
    }
#ifdef Q_OS_WIN
    // The move refuses a taken name by itself when it may not replace.
    const TReplaceFailure failure = ReplaceWithFile(
        staged.Temp, staged.Target, condition.Kind != TSaveCondition::TKind::Absent);
    if (failure.NameTaken)
        throw AppearedFileError(save.Target());
    if (failure.Fault)
        throw CreateFileError(FaultAt(save.Target(), *failure.Fault));
#else
    m_changedFolders.Add(save.Target());
    if (condition.Kind == TSaveCondition::TKind::Absent) {
        // A hard link fails when the name is taken; without hard links, the name is looked
        // at right before the rename, which leaves only the moment between the two calls.
        fs::create_hard_link(staged.Temp, staged.Target, error);
        if (!error) {
            fs::remove(staged.Temp, error);
            staged.Temp.clear();
            save.Done();
            save.SetPlacedStamp(placed);
            return;
        }
        if (error == std::errc::file_exists || fs::exists(fs::symlink_status(staged.Target, error)))
            throw AppearedFileError(save.Target());
        error.clear();
    }
    fs::rename(staged.Temp, staged.Target, error);
    if (error)
        throw CreateFileError(ErrorCodeFault(save.Target(), error));
#endif
    staged.Temp.clear();
    save.Done();
    save.SetPlacedStamp(placed);
}

bool TPortableFileSystem::DeleteFile(const QString& path, const TFileStamp& stamp)
{
    const fs::path target = FsPath(path);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (status.type() == fs::file_type::not_found)
        return false;
    if (error)
        throw DeleteFileError(ErrorCodeFault(path, error));
    if (fs::is_regular_file(status)) {
        if (IsReadOnly(status))
            throw DeleteFileError(ReadOnlyFileFault(path));
    } else if (!fs::is_symlink(status)) {
        throw DeleteFileError(NotARegularFileFault(path));
    }
    if (stamp.IsSet()) {
        // A link stands for the file it leads to, as the stamp does.
        TFileStamp now;
        if (!StampOf(target, now, error)) {
            if (!MeansNothingThere(KindOfErrorCode(error)))
                throw DeleteFileError(ErrorCodeFault(path, error));
            throw ChangedBeforeDeleteError(path);
        }
        CheckStillStamped(path, now.Identity, stamp, TStampedAct::Delete);
    }
    if (!fs::remove(target, error)) {
        if (!error)
            return false;
        throw DeleteFileError(ErrorCodeFault(path, error));
    }
#ifndef Q_OS_WIN
    m_changedFolders.Add(path);
#endif
    return true;
}

bool TPortableFileSystem::RemoveSaveLeftover(const QString& folder, const QString& name)
{
    const TSaveLeftover leftover = ParseSaveLeftover(name);
    if (!leftover.IsLeftover)
        return false;
    const fs::path path = FsPath(folder + name);
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)))
        return true;
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error)
        return true;
    const qint64 age =
        std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - written)
            .count();
    if (SaveLeftoverIsDead(leftover, leftover.Ours && ProcessSeenGone(leftover.Pid), age))
        fs::remove(path, error);
    return true;
}

void TPortableFileSystem::FlushToDisk(const QString& folder)
{
    const auto fail = [&folder](const TFileFault& fault) {
        return FlushFolderError(folder, fault);
    };
    const fs::file_type type = TypeOf(folder, fail);
    if (type == fs::file_type::not_found)
        throw fail(
            ErrorCodeFault(folder, std::make_error_code(std::errc::no_such_file_or_directory)));
    if (type != fs::file_type::directory)
        throw fail(ErrorCodeFault(folder, std::make_error_code(std::errc::not_a_directory)));
        // The files are on disk since their saves; on Windows their replaces went through to the
        // disk too, elsewhere the folders' entries follow here.
#ifndef Q_OS_WIN
    if (const std::optional<TFileFault> fault = m_changedFolders.FlushBelow(folder))
        throw fail(*fault);
#endif
}

TPathKind TPortableFileSystem::PathKind(const QString& path) const
{
    // Without the system's own error, "cannot tell" reads as "nothing there".
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isFile())
            return TPathKind::File;
        return info.isDir() ? TPathKind::Folder : TPathKind::Other;
    }
    return info.isSymLink() ? TPathKind::DanglingLink : TPathKind::None;
}

QString TPortableFileSystem::WriteTarget(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

void TPortableFileSystem::MakeFolders(const QString& path)
{
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw CreateFolderError(NotMadeThereFault(path));
}
