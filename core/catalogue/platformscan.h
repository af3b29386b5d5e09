#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TFileSystem;
class TIoPool;

// Appends the folders below folder to list: the camera folders, every folder in a camera
// folder, and the folders in those whose names end in "sub". Each folder's subfolders are
// appended together before the walk descends into them. Hidden folders are left out. A
// warning for each folder whose listing left names out goes to warnings, when given. visit,
// when given, hears of each folder before it is listed (its path below the first folder),
// and ends the walk by giving false; the function then gives false too. With a pool, the
// camera folders are listed several at a time; the list and the warnings stay the same.
// The entries of unknown type that could stand for dumps (a camera, a camera's "sub" folder, a
// version in it: see TDirEntry::Unknown) go to unknown, when given, with their full paths.
struct TUnknownEntry
{
    QString Path;
    QString Reason;
};
using TUnknownEntries = std::vector<TUnknownEntry>;
using TFolderVisit = std::function<bool(QStringView relative)>;
bool FindPlatformFolders(const TFileSystem& fs, const QString& folder, QStringList& list, int depth,
                         QStringList* warnings = nullptr, const TFolderVisit& visit = {},
                         TIoPool* pool = nullptr, TUnknownEntries* unknown = nullptr);

// What the report says of an entry of unknown type.
QString UnknownEntryWarning(const TUnknownEntry& entry);
