#pragma once

#include "base/errors.h"

#include <QFileDevice>
#include <QString>
#include <QStringView>

#include <system_error>

// The file-system errors, one place for every back end: a back end tells what failed as a
// TFileFault, and the messages are worded here from it, so that a file's trouble reads the
// same whichever back end meets it.

// The faults, from what each source gives; each keeps a copy of the path it names.
TFileFault ErrnoFault(QStringView path, int err);
TFileFault ErrorCodeFault(QStringView path, const std::error_code& error);
// Qt's error is coarse: a resource error is too many open files when opening, no space when
// writing.
enum class TQtStep
{
    Open,
    ReadOrWrite,
};
TFileFault QtFault(QStringView path, const QFileDevice& file, TQtStep step);
// A fault met where the path was not known, about path.
TFileFault FaultAt(QStringView path, TFileFault fault);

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
TFileFault NotARegularFileFault(QStringView path);
TFileFault ReadOnlyFileFault(QStringView path);
TFileFault GoneAsFileFault(QStringView path);
TFileFault NotMadeThereFault(QStringView path);
TFileFault FileInPlaceFault(QStringView path);
TFileFault OutOfMemoryFault(QStringView path);
// A file of more than limit bytes, which a bounded read does not take.
TFileFault TooLargeFault(QStringView path, qint64 limit);

// The errors, each naming the fault's path and its reason.
TFileOpenError OpenFileError(const TFileFault& fault);
TFileOpenError ReadFileError(const TFileFault& fault);
TFileOpenError FileSizeError(const TFileFault& fault);
TFileOpenError TooLargeFileError(const TFileFault& fault);
TFolderError ListFolderError(const TFileFault& fault);
TFileCreateError CreateFileError(const TFileFault& fault);
TFileCreateError CreateFolderError(const TFileFault& fault);
TFileChangedError AppearedFileError(const QString& path);
TFileChangedError ChangedFileError(const QString& path);
TFileChangedError ChangedBeforeDeleteError(const QString& path);
TFolderError EntryTypeError(const TFileFault& fault);
TFileDeleteError DeleteFileError(const TFileFault& fault);
// The flush of what was written below folder failed: on the folder itself, or on one of the
// files below it, which the message names too.
TFileCreateError FlushFolderError(const QString& folder, const TFileFault& fault);
