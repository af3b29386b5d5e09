#pragma once

#include "errors.h"

#include <QFileDevice>
#include <QString>

#include <system_error>

// The file-system errors, one place for every back end: a back end tells what failed as a
// TFileFault, and the messages are worded here from it, so that a file's trouble reads the
// same whichever back end meets it.

// The faults, from what each source gives.
TFileFault ErrnoFault(const QString& path, int err);
TFileFault ErrorCodeFault(const QString& path, const std::error_code& error);
// Qt's error is coarse: a resource error is too many open files when opening, no space when
// writing.
enum class TQtStep
{
    Open,
    ReadOrWrite,
};
TFileFault QtFault(const QString& path, const QFileDevice& file, TQtStep step);
// A fault met where the path was not known, about path.
TFileFault FaultAt(const QString& path, TFileFault fault);

// The kinds of the system's codes.
TFaultKind KindOfErrno(int err);
TFaultKind KindOfErrorCode(const std::error_code& error);
TFaultKind KindOfQtError(QFileDevice::FileError error, TQtStep step);

// Nothing there, or no folder where the path needs one.
bool MeansNothingThere(TFaultKind kind);
// Following a listed entry failed because what it leads to is missing or its chain of links
// loops (the entry is there, what it stands for is not), rather than because the system
// could not look (an I/O error, a stale handle, no access).
bool LinkLeadsNowhere(TFaultKind kind);

// The faults the tool finds itself.
TFileFault NotARegularFileFault(const QString& path);
TFileFault ReadOnlyFileFault(const QString& path);
TFileFault GoneAsFileFault(const QString& path);
TFileFault NotMadeThereFault(const QString& path);
TFileFault FileInPlaceFault(const QString& path);
TFileFault OutOfMemoryFault(const QString& path);

// The errors, each naming the fault's path and its reason.
TFileOpenError OpenFileError(const TFileFault& fault);
TFileOpenError ReadFileError(const TFileFault& fault);
TFileOpenError FileSizeError(const TFileFault& fault);
TFolderError ListFolderError(const TFileFault& fault);
TFileCreateError CreateFileError(const TFileFault& fault);
TFileCreateError CreateFolderError(const TFileFault& fault);
TFileChangedError AppearedFileError(const QString& path);
TFileChangedError ChangedFileError(const QString& path);
TFolderError EntryTypeError(const TFileFault& fault);
TFileDeleteError DeleteFileError(const TFileFault& fault);
// The flush of what was written below folder failed: on the folder itself, or on one of the
// files below it, which the message names too.
TFileCreateError FlushFolderError(const QString& folder, const TFileFault& fault);
