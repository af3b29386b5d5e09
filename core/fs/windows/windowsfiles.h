#pragma once

#include "base/errors.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

// What the portable back end asks of Win32 itself on Windows, where the standard library
// and Qt cannot give it: a replace that is one step and reaches the disk, the flush, and the
// file attributes that hide an entry from a listing.

// The kind of a Win32 error code, and the fault it makes about path with the system's text.
TFaultKind KindOfWin32(unsigned long error);
TFileFault Win32Fault(const QString& path, unsigned long error);

// The path as Win32 takes it: a path too long for the classic limit of 260 characters gets
// the "\\?\" form, which lifts it. Only the back end sees that form; users never do.
std::filesystem::path WindowsFsPath(const QString& path);

// The system's text for a Win32 error code.
QString WindowsReason(unsigned long error);

// Why a replace failed, without the path: the system's fault, and whether it was a name
// that was taken.
struct TReplaceFailure
{
    std::optional<TFileFault> Fault; // none: it succeeded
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
// Failure holds the fault of any other error.
struct TWindowsListing
{
    std::vector<TWindowsEntry> Entries;
    bool NothingThere = false;
    std::optional<TFileFault> Failure;
};
TWindowsListing ListWindowsFolder(const QString& folder);

// Puts the written file's content on disk (FlushFileBuffers), before it replaces another:
// Windows flushes files, not folders, and the replace itself goes through to the disk.
std::optional<TFileFault> FlushWrittenFile(const QString& path);
