#pragma once

#include "errors.h"

#include <QString>

// The messages of the file-system errors, one place for every back end, so that a file's
// trouble reads the same whichever one meets it. reason is the system's.
TFileOpenError OpenFileError(const QString& path, const QString& reason);
TFileOpenError ReadFileError(const QString& path, const QString& reason);
TFileOpenError FileSizeError(const QString& path, const QString& reason);
TFolderError ListFolderError(const QString& folder, const QString& reason);
TFileCreateError CreateFileError(const QString& path, const QString& reason);
TFileCreateError CreateFolderError(const QString& folder, const QString& reason);
TFileChangedError AppearedFileError(const QString& path);
TFileChangedError ChangedFileError(const QString& path);
TFolderError EntryTypeError(const QString& entry, const QString& reason);
TFileDeleteError DeleteFileError(const QString& path, const QString& reason);
TFileCreateError FlushFolderError(const QString& folder, const QString& reason);

// The reasons the tool gives itself.
QString NotARegularFileReason();
QString ReadOnlyFileReason();
QString GoneAsFileReason();
QString NotMadeThereReason();
QString FileInPlaceReason();
