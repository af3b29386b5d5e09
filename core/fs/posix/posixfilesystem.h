#pragma once

#include "fs/filesystem.h"
#include "fs/posix/posixfiles.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct stat;

// The file system through POSIX and Linux calls, with as few of them per dump as the job
// allows: folders are read with getdents64 and their entries' types taken from the listing,
// a dump is opened and sized once, a small file is read in one call, and a save creates its
// temporary file with the mode it is to keep.
class TPosixFileSystem : public TFileSystem
{
public:
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override;
    bool FolderExists(const QString& path) const override;
    qint64 SizeIfFile(QStringView path) const override;
    // Only the read tells a folder or a FIFO from a file (that saves an fstat per dump a
    // batch writes), so a device in the file's place is read like one.
    qint64 ReadHead(const QString& path, char* buffer, qint64 len) const override;
    // A short first read is taken as the end, as it is for a regular file, so only what
    // fills the first read, or gives nothing, is asked for its type.
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override;
    TFileStamp StampFile(QStringView path, qint64 limit = -1) const override;
    TStagedSave StageSave(const QString& path, const QByteArray& content) override;
    void CommitSave(TStagedSave& save) override;
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override;
    std::unique_ptr<TFileHold> HoldFile(const QString& path) override;
    bool RemoveSaveLeftover(const QString& folder, const QString& name) override;
    // One syncfs for the whole file system.
    void FlushToDisk(const QString& folder) override;

    void HoldFolders(const QStringList& folders) override;
    // From the file system's type: the local disks Linux knows, and the network and FUSE
    // ones; Unknown for the rest.
    TStorage StorageOf(const QString& folder) const override;

    TPathKind PathKind(const QString& path) const override;
    QString WriteTarget(const QString& path) const override;
    void MakeFolders(const QString& path) override;

private:
    // The file's status as it was opened goes to seen, when given.
    QByteArray ReadAllOrRaise(QStringView path, struct stat* seen, qint64 limit) const;

    // A path as the *at calls take it: relative to the deepest held folder it lies below,
    // or as it stands. Path points into the native text given, which must outlive it.
    struct TAt
    {
        int Folder;
        const char* Path;
        std::shared_ptr<const TDescriptor> Keep;
    };
    TAt At(QByteArrayView native) const;
    // The descriptor of the folder when it is held itself.
    std::shared_ptr<const TDescriptor> Held(const QString& folder) const;
    int OpenExistingFile(QStringView path) const;
    // Renames from over to only while nothing of that name is there; TFileChangedError when
    // something is.
    static void PutInPlaceIfAbsent(int fromFolder, const char* from, int toFolder, const char* to,
                                   const QString& target);

    mutable std::mutex m_heldMutex;
    // Each held folder's native path with a trailing separator, and its descriptor.
    std::vector<std::pair<QByteArray, std::shared_ptr<const TDescriptor>>> m_held;
};
