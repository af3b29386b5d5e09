#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <mutex>
#include <vector>

// What the portable back end asks of Win32 itself on Windows, where the standard library
// and Qt cannot give it: a replace that is one step and reaches the disk, the flush, and the
// file attributes that hide an entry from a listing.

// The path as Win32 takes it: a path too long for the classic limit of 260 characters gets
// the "\\?\" form, which lifts it. Only the back end sees that form; users never do.
std::filesystem::path WindowsFsPath(const QString& path);

// The system's text for a Win32 error code.
QString WindowsReason(unsigned long error);

// Why a replace failed: the system's reason, and whether it was a name that was taken.
struct TReplaceFailure
{
    QString Reason; // empty: it succeeded
    bool NameTaken = false;
};

// Puts the written file temp in target's place as one step (MoveFileExW, through to the
// disk): a program holding target open keeps the whole old file or gets the whole new one.
// With mayReplace false, a target that exists is left alone and NameTaken says so. A target
// held open by another program without sharing fails with the system's reason (a sharing
// violation), and temp stays for the caller to remove.
TReplaceFailure ReplaceWithFile(const std::filesystem::path& temp,
                                const std::filesystem::path& target, bool mayReplace);

// One entry of a Windows listing. A link (a reparse point) counts as what it leads to; when
// that cannot be opened, Unknown holds the reason.
struct TWindowsEntry
{
    QString Name;
    bool IsFolder = false;
    bool HiddenOrSystem = false;
    QString Unknown;
};

// A folder's entries, "." and ".." left out, as FindFirstFileExW gives them: the C library's
// listing stops at 260 characters. NothingThere when the folder is missing or no folder;
// Failure holds the system's reason for any other error.
struct TWindowsListing
{
    std::vector<TWindowsEntry> Entries;
    bool NothingThere = false;
    QString Failure;
};
TWindowsListing ListWindowsFolder(const QString& folder);

// The files replaced since the last flush, so that the flush at the end of a batch can put
// each on disk (Windows flushes files, not folders).
class TUnflushedFiles
{
public:
    void Add(const QString& path);
    // Flushes those below folder (FlushFileBuffers) and forgets them; a file gone since has
    // nothing left to flush. Empty on success, else the file that failed and the reason.
    QString FlushBelow(const QString& folder);

private:
    std::mutex m_mutex;
    QStringList m_paths;
};
