#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <mutex>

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

// Whether the entry carries the hidden or the system attribute, which leave it out of a
// listing on Windows.
bool IsHiddenOrSystem(const std::filesystem::path& entry);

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
