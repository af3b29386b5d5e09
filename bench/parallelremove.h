#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Deleting a file whose blocks are already on disk waits for the device to discard them
// where the file system is mounted with online discard, about a millisecond each; several
// deletions at once overlap those waits. Only used between timed runs.

// Unlinks the names (flags as for unlinkat) relative to the open folder; false on any failure.
bool UnlinkInParallel(int folderFd, const std::vector<QByteArray>& names, int flags);

// Removes the folder and everything below it; false on any failure.
bool RemoveTreeInParallel(const QString& folder);
