#pragma once

#include "base/errors.h"

#include <QString>

#include <optional>

// What the portable back end asks of POSIX itself, where the standard library and Qt have no
// call for it: putting a file's content and a folder's entries on disk.

// The content of the file open as fd, which path names; none on success.
std::optional<TFileFault> FlushFileContent(int fd, const QString& path);

// The folder's entries (the renames into it and out of it); none on success, and none for a
// folder that is gone, which has nothing left to flush.
std::optional<TFileFault> FlushFolderEntries(const QString& folder);
