#pragma once

#include "fs/filesystem.h"

#include <QString>

// The listing of the folder open as dirFd, as TFileSystem::ListFolder gives it; folder is its
// path, for the errors and for the names of entries in them. The descriptor stays open.
TFolderListing ListOpenFolder(int dirFd, const QString& folder, bool includeHidden);
