#pragma once

#include "base/errors.h"
#include "fs/filestamp.h"
#include "fs/storage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

// One entry of a folder listing: folders and files, never FIFOs, sockets or devices. Links
// count as what they point to. A link that leads nowhere or round in a loop is listed too, as
// neither folder nor file: what it was meant to be may be a folder on a disk that is not
// mounted, and the scans must not take its dumps or project files for gone.
struct TDirEntry
{
    QString Name;
    bool IsFolder = false;
    // Why the system cannot tell what the entry is; empty for a folder or a file.
    QString Unknown;

    bool IsFile() const { return !IsFolder && Unknown.isEmpty(); }
};

// A folder's entries, and how many names it left out because they do not decode faithfully.
struct TFolderListing
{
    std::vector<TDirEntry> Entries;
    int Undecodable = 0;
};

// What a path names, links followed; for the settings file (the methods at the end of
// TFileSystem).
enum class TPathKind
{
    None, // nothing of that name, or a file where a folder on the way should be
    File, // a regular file
    Folder,
    DanglingLink, // a link whose target is missing
    Other,        // a FIFO, a socket or a device
};

// What the target of a save must be when the save is put in place, so that a file created or
// changed since a scan looked is never replaced on that scan's word.
struct TSaveCondition
{
    enum class TKind
    {
        Any,       // whatever is there
        Absent,    // nothing of that name: the save creates the file
        Unchanged, // still the file of the stamp
    };
    TKind Kind = TKind::Any;
    TFileStamp Stamp = {};
};

// What one write call did: how many bytes it took, or why it took none.
struct TWriteResult
{
    qint64 Written = 0;
    // Why the call failed, without the path, which the caller knows; none unless it failed.
    std::optional<TFileFault> Failure;
};

// The temporary file a save writes into, as its back end created it.
class TWriteFile
{
public:
    virtual ~TWriteFile() = default;
    virtual TWriteResult Write(const char* data, qint64 len) = 0;
};

// What a back end holds for a save written to its temporary file and not yet put in place.
// Going away before it is put in place, it removes the temporary file.
class TStagedFile
{
public:
    virtual ~TStagedFile() = default;
};

// A file kept open by TFileSystem::HoldFile; the file itself goes once its name has gone and
// this has.
class TFileHold
{
public:
    virtual ~TFileHold() = default;
};

// A save whose content is written beside its target but not yet put in place, so that many
// can be written at once and still replace their targets one by one in a set order. Dropped
// without CommitSave, it leaves the target as it was.
class TStagedSave
{
public:
    TStagedSave() = default;
    TStagedSave(QString target, std::unique_ptr<TStagedFile> file)
        : m_target(std::move(target)), m_file(std::move(file))
    {}

    bool IsStaged() const { return m_file != nullptr; }
    const QString& Target() const { return m_target; }
    TStagedFile* File() const { return m_file.get(); }
    // Once put in place, the temporary file is gone and nothing is left to remove.
    void Done() { m_file.reset(); }

    // Checked by CommitSave right before the file is put in place.
    const TSaveCondition& Condition() const { return m_condition; }
    void SetCondition(const TSaveCondition& condition) { m_condition = condition; }

    // Asked for before CommitSave, with the digest of the content (ContentDigest): the stamp
    // of the file it put in place, so that a later save of the same name can be put in place
    // on it. It costs a call, so only when asked; none until then.
    void KeepPlacedStamp(quint64 contentDigest) { m_placedDigest = contentDigest; }
    quint64 PlacedDigest() const { return m_placedDigest; } // 0 when not asked
    const TFileStamp& PlacedStamp() const { return m_placedStamp; }
    void SetPlacedStamp(const TFileStamp& stamp) { m_placedStamp = stamp; }

private:
    QString m_target;
    std::unique_ptr<TStagedFile> m_file;
    TSaveCondition m_condition;
    quint64 m_placedDigest = 0;
    TFileStamp m_placedStamp;
};

// The file-system operations the core uses, by path. A back end talks to the operating
// system; tests put a failing one in its place where the system cannot be made to fail on
// demand. Every error names the file or folder and the system's reason.
class TFileSystem
{
public:
    virtual ~TFileSystem() = default;

    // The folder's folders and files, sorted by name (see SortByListingOrder). Hidden
    // entries (a leading "."; on Windows the hidden or the system attribute) are left out
    // unless asked for; "." and ".." never appear, nor
    // names that do not decode faithfully (they are counted). Only a folder that is not there
    // (or is no folder) gives nothing: any other failure raises TFolderError naming the
    // folder and the reason, since an empty listing would make the dumps below it count as
    // gone. Likewise an entry whose type cannot be read raises TFolderError naming the entry,
    // unless it is a link that leads nowhere or in a loop (see TDirEntry::Unknown).
    virtual TFolderListing ListFolder(const QString& folder, bool includeHidden) const = 0;

    // False when nothing or something other than a folder is there; TFolderError when the
    // system cannot tell (no access to a parent, a path too long, a loop).
    virtual bool FolderExists(const QString& path) const = 0;

    // The size of the file the path names, when this process may open it for reading (a back
    // end may look without opening it); others may read and write it meanwhile. -1 when
    // there is no such file (a folder does not count); raises TFileOpenError when the file
    // exists but cannot be opened, or its size cannot be read, and when path is a link whose
    // target is missing (the fault's kind is then NotFound): the file it stands for may lie on
    // a disk that is not mounted.
    virtual qint64 SizeIfFile(QStringView path) const = 0;

    // Reads up to len bytes from the start of the file at path and gives how many it read,
    // or -1 when there is no such file: a folder or a FIFO does not count. Raises
    // TFileOpenError when the file exists but cannot be opened or read.
    virtual qint64 ReadHead(const QString& path, char* buffer, qint64 len) const = 0;

    // The whole content of a file, and when asked, the stamp of the file read; TFileOpenError
    // when it cannot be read or is not a regular file. With a limit (not negative), a file of
    // more bytes raises TFileOpenError of the kind TooLarge, before more than about the limit
    // is read or held, so that a huge file in the place of a small one costs no memory.
    virtual QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                               qint64 limit = -1) const = 0;

    // The stamp ReadAll would give the file at path (links followed), its bytes read only
    // where its time cannot tell, with the limit as ReadAll's; none when no regular file is
    // there. TFileOpenError when the system cannot tell, or the bytes it needs cannot be read.
    virtual TFileStamp StampFile(QStringView path, qint64 limit = -1) const = 0;

    // Replaces the file's content as one step: a temporary file beside it is written and
    // renamed over it, so a failure leaves the previous file as it was. A read-only file
    // (no write bit) and anything that is not a file or a link are not replaced. Raises
    // TFileCreateError naming the file and the cause.
    void SaveFile(const QString& path, const QByteArray& content);

    // The two halves of SaveFile. StageSave checks the target and writes the temporary file;
    // it may run on several threads at once. CommitSave renames it over the target, once the
    // save's condition holds; TFileChangedError when it does not, and the target is left as
    // it is. Both raise TFileCreateError naming the target.
    virtual TStagedSave StageSave(const QString& path, const QByteArray& content) = 0;
    virtual void CommitSave(TStagedSave& save) = 0;

    // Deletes a file or a link as itself; false when nothing of that name is there (any more).
    // A read-only file is not deleted, nor one that is no longer the file of the stamp, when
    // one is given (a link: the file it leads to): TFileChangedError. Raises TFileDeleteError
    // naming the file and the reason.
    virtual bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) = 0;

    // Removes what a save killed half-way left in the folder: a hidden temporary file of the
    // exact name a save makes, when the process named in it is gone, is this one (which
    // saves nothing while it scans), or the file is older than any save takes. True when
    // name is such a temporary file, removed or not; it is then no file of the user's.
    virtual bool RemoveSaveLeftover(const QString& folder, const QString& name) = 0;

    // Puts everything written below the folder on disk, so that a power loss after a batch
    // cannot leave empty or old project files behind. TFileCreateError when the system says
    // it could not.
    virtual void FlushToDisk(const QString& folder) = 0;

    // What the folder lies on, for deciding whether calls below it go in turn or at once.
    virtual TStorage StorageOf(const QString& folder) const
    {
        (void)folder;
        return TStorage::Unknown;
    }

    // Keeps the folders open until the next call, so that paths below them are found from
    // the open folder instead of walking every step of the path again, a round trip each on
    // a network share. An empty list lets them go. A back end may ignore it.
    virtual void HoldFolders(const QStringList& folders) { (void)folders; }

    // Keeps the file or link at path open, unread, until the hold goes, so that a save over
    // it or a delete of it ends the name but not yet the file: the file's space is freed, and
    // on a disk with online discard the device waited for, by whichever thread lets the hold
    // go. Null where the back end keeps none or nothing is there; never raises.
    virtual std::unique_ptr<TFileHold> HoldFile(const QString& path)
    {
        (void)path;
        return nullptr;
    }

    // --- For the settings file: telling "no file" from "a file that cannot be read",
    // writing through a link, making the per-user configuration folder.

    // Raises TFileOpenError naming the path when the system cannot tell (a folder on the
    // way that may not be searched, an I/O error).
    virtual TPathKind PathKind(const QString& path) const = 0;

    // The file that saving to path replaces: path itself, or for a symbolic link the file
    // at the end of its chain, so that the link stays and its target gets the content.
    virtual QString WriteTarget(const QString& path) const = 0;

    // Makes the folder and the folders above it that are missing; TFileCreateError naming
    // the folder and the cause.
    virtual void MakeFolders(const QString& path) = 0;

protected:
    // The one write call of SaveFile, so a test can make the disk fill up mid-way.
    virtual TWriteResult WriteChunk(TWriteFile& file, const char* data, qint64 len);

    // What a stamp is checked for.
    enum class TStampedAct
    {
        Save,
        Delete,
    };
    // Raises TFileChangedError unless the file at path, whose identity the back end has just
    // taken, is still the file of the stamp: where the stamp holds its content, the file's
    // bytes are read through ReadAll to see. A read that fails raises TFileCreateError or
    // TFileDeleteError, as befits the act.
    void CheckStillStamped(const QString& path, quint64 identity, const TFileStamp& stamp,
                           TStampedAct act) const;
};

// Holds the folders of a job for as long as it runs.
class THeldFolders
{
public:
    THeldFolders(TFileSystem& fs, const QStringList& folders) : m_fs(fs)
    {
        fs.HoldFolders(folders);
    }
    ~THeldFolders() { m_fs.HoldFolders({}); }
    THeldFolders(const THeldFolders&) = delete;
    THeldFolders& operator=(const THeldFolders&) = delete;

private:
    TFileSystem& m_fs;
};

// The warning for names a listing of folder left out.
QString UndecodableNamesWarning(const QString& folder, int count);

// The order of every listing: upper-cased code unit by code unit, ties by plain code-unit
// order, whatever order the system gave.
void SortByListingOrder(std::vector<TDirEntry>& entries);

// The same order for names of plain ASCII, as a back end that reads names as bytes has them
// before it makes their strings: the positions of names in that order.
std::vector<qsizetype> AsciiListingOrder(const std::vector<QLatin1StringView>& names);

// The listing order's first key, as a three-way comparison: negative, zero or positive as a
// sorts before, with or after b when both are upper-cased code unit by code unit. Names that
// differ only in letter case compare equal here, and names of plain ASCII do exactly when they
// fold alike, so that those lie side by side in a listing.
int CompareUpperCased(QStringView a, QStringView b);

// The whole order of every listing: CompareUpperCased, ties by plain code-unit order.
// SortByListingOrder and AsciiListingOrder give it faster, on keys made once per name.
bool ListingOrderLess(QStringView a, QStringView b);
